/*
 * Gives bytes by offset from memory or from a regular file, and lets a reader walk either through
 * a window. Every read may return fewer bytes than asked, which callers take as the end of the
 * data, while a failed file read throws. A file's single reads go through its piecewise read, so
 * both are clipped to the size found at opening.
 */
#include "ByteSource.h"

#include "raster/Error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace rasto {

namespace {

constexpr const char* kOpenFileFailedText = "Cannot open file";
constexpr const char* kReadFileFailedText = "Cannot read file";

} // namespace

std::size_t ByteSource::ReadPiecesAt(std::size_t offset, BytePieces pieces) const {
    std::size_t done = 0;
    for (std::span<std::uint8_t> piece : pieces) {
        const std::size_t n = ReadAt(offset + done, piece.data(), piece.size());
        done += n;
        // A short piece ends the data: with 10 bytes left, pieces of 4 and 8 take 4 and 6, and
        // later pieces stay untouched.
        if (n < piece.size()) break;
    }
    return done;
}

MemorySource::MemorySource(std::span<const std::uint8_t> bytes) {
    FStart = bytes;
    FSize = bytes.size();
}

std::size_t MemorySource::ReadAt(std::size_t offset, std::uint8_t* out, std::size_t n) const {
    n = Available(offset, n);
    if (n) std::memcpy(out, FStart.data() + offset, n);
    return n;
}

FileSource::FileSource(const std::string& path, std::uint64_t maxSize) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw Error(kOpenFileFailedText);
    // Should the name change into a pipe meanwhile, the opening does not wait for its writer and
    // the second look refuses it.
    FFile.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!FFile.Valid() || ::fstat(FFile.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > maxSize)
        throw Error(kOpenFileFailedText);
    // Set before the first ReadAt, which clips its count to this size.
    FSize = static_cast<std::size_t>(st.st_size);
    const std::size_t startSize = std::min(FSize, kFileStartBytes);
    FStartBytes.reset(new std::uint8_t[startSize]); // not cleared: it is read at once
    const std::size_t done = ReadAt(0, FStartBytes.get(), startSize);
    FStart = {FStartBytes.get(), done};
    // The file shrank after its size was taken, so the size falls to what was delivered.
    if (done < startSize) FSize = done;
}

std::size_t FileSource::ReadAt(std::size_t offset, std::uint8_t* out, std::size_t n) const {
    const std::span<std::uint8_t> piece[] = {{out, Available(offset, n)}};
    return ReadPiecesAt(offset, piece);
}

std::size_t FileSource::ReadPiecesAt(std::size_t offset, BytePieces pieces) const {
    // Only as far as the size: pieces past it are left as they are.
    std::size_t room = Available(offset, SIZE_MAX);
    // Declared outside the loop because `pieces` may view it until the read below. With room for
    // 150 bytes, two pieces of 100 become 100 and 50.
    std::vector<std::span<std::uint8_t>> within;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].size() <= room) {
            room -= pieces[i].size();
            continue;
        }
        within.assign(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i));
        within.push_back(pieces[i].first(room));
        pieces = within;
        break;
    }
    const std::optional<std::size_t> done = rasto::ReadPiecesAt(FFile.Get(), pieces, offset);
    if (!done) throw Error(kReadFileFailedText);
    return *done;
}

// A capacity of 0 would make every window empty, which Read takes for the end.
SourceWindow::SourceWindow(const ByteSource& source, std::size_t capacity)
    : FSource(source), FInMemory(source.InMemory()), FCapacity(std::max<std::size_t>(capacity, 1)) {
}

std::span<const std::uint8_t> SourceWindow::At(std::size_t offset) {
    // The offset is clamped because subspan past the end is undefined.
    if (FInMemory) return FSource.Start().subspan(std::min(offset, FSource.Size()));
    // A refill starts at the offset asked for and overwrites the buffer, so a span from an earlier
    // call no longer holds its bytes.
    if (offset < FWindowAt || offset >= FWindowAt + FFilled) {
        if (!FWindow) FWindow.reset(new std::uint8_t[FCapacity]); // not cleared: read into
        FWindowAt = offset;
        FFilled = FSource.ReadAt(offset, FWindow.get(), FCapacity);
    }
    return {FWindow.get() + (offset - FWindowAt), FFilled - (offset - FWindowAt)};
}

std::size_t SourceWindow::Read(std::size_t offset, std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    // A request may cross windows: with 4096-byte windows from 0, 200 bytes at 4000 come as 96,
    // then 104 after a refill.
    while (done < n) {
        const std::span<const std::uint8_t> at = At(offset + done);
        if (at.empty()) break;
        const std::size_t k = std::min(n - done, at.size());
        std::memcpy(out + done, at.data(), k);
        done += k;
    }
    return done;
}

} // namespace rasto
