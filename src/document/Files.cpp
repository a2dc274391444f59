#include "Files.h"

#include "formats/JPEGImage.h"
#include "formats/Pcxctrl.h"
#include "raster/Error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace rasto {

Bitmap DecodePicture(FileKind kind, std::span<const std::uint8_t> bytes,
                     const DisplayFacts& display) {
    return FileKindRow(kind).Decode(bytes, display);
}

std::vector<std::uint8_t> EncodePicture(FileKind kind, const Bitmap& picture) {
    std::vector<std::uint8_t> bytes;
    FileKindRow(kind).Encode(picture, [&bytes](const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
    });
    return bytes;
}

namespace {

// Opens a regular file for reading and tells its size. A folder, device or pipe is refused before
// it is opened (opening some devices acts on them); should the name change into one meanwhile,
// the opening does not wait for a pipe's writer and the second check refuses it.
int OpenRegularFile(const std::string& path, std::size_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw Error("Cannot open file");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Error("Cannot open file");
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Cannot open file");
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// A file's bytes, read into memory of the pixel allocator: a large file lands in huge pages where
// the system offers them, and no byte is cleared before it is read.
class FileBuffer {
public:
    explicit FileBuffer(std::size_t size)
        : FData(PixelAllocator<std::uint8_t>().allocate(size)), FCapacity(size) {}
    ~FileBuffer() { PixelAllocator<std::uint8_t>().deallocate(FData, FCapacity); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    std::uint8_t* Data() { return FData; }
    std::span<const std::uint8_t> Bytes() const { return {FData, FSize}; }
    void SetSize(std::size_t size) { FSize = size; }

private:
    std::uint8_t* FData;
    std::size_t FCapacity;
    std::size_t FSize = 0;
};

// Reads up to `size` bytes of fd from `offset` into `out`; fewer when the file ends sooner (it
// shrank while read). Throws Error on a read error.
std::size_t ReadAllAt(int fd, std::uint8_t* out, std::size_t size, std::size_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error("Cannot read file");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// The same into pieces, filled one after another, many pieces a call.
std::size_t ReadPiecesAt(int fd, std::span<const std::span<std::uint8_t>> pieces,
                         std::size_t offset) {
    std::vector<iovec> parts;
    std::size_t done = 0;
    for (std::size_t first = 0; first < pieces.size();) {
        parts.clear();
        for (; first < pieces.size() && parts.size() < IOV_MAX; ++first)
            parts.push_back({pieces[first].data(), pieces[first].size()});
        iovec* part = parts.data();
        int left = static_cast<int>(parts.size());
        while (left > 0) {
            ssize_t n = ::preadv(fd, part, left, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Error("Cannot read file");
            if (n == 0) return done;
            done += static_cast<std::size_t>(n);
            std::size_t got = static_cast<std::size_t>(n);
            for (; left > 0 && got >= part->iov_len; --left, ++part) got -= part->iov_len;
            if (left > 0) {
                part->iov_base = static_cast<std::uint8_t*>(part->iov_base) + got;
                part->iov_len -= got;
            }
        }
    }
    return done;
}

} // namespace

Bitmap OpenPicture(const std::string& path, const DisplayFacts& display) {
    try {
        FileKind kind = KindOfName(path);
        if (kind == FileKind::None) throw Error(kOpenFailedText);
        const FileKindInfo& row = FileKindRow(kind);
        std::size_t size = 0;
        int fd = OpenRegularFile(path, size);
        try {
            // The first bytes decide whether the rest is worth reading: a huge file that is no
            // picture costs no more than them.
            if (size > kMaxPictureFileBytes) throw Error(kOpenFailedText);
            const std::size_t startSize = std::min(size, kFileStartBytes);
            std::optional<FileBuffer> start(std::in_place, startSize);
            std::size_t done = ReadAllAt(fd, start->Data(), startSize, 0);
            if (!row.MayStart({start->Data(), done})) throw Error(kOpenFailedText);
            // The rows of a large BMP or PCX go straight into the picture, without a copy of
            // the whole file beside it; a BMP's rows many at a call. A large JPEG goes to the
            // decoder a window at a time.
            const FileReadAt readAt = [fd](std::size_t offset, std::uint8_t* out, std::size_t n) {
                return ReadAllAt(fd, out, n, offset);
            };
            const FileReadPiecesAt readPiecesAt =
                [fd](std::size_t offset, std::span<const std::span<std::uint8_t>> pieces) {
                    return ReadPiecesAt(fd, pieces, offset);
                };
            const std::span<const std::uint8_t> head(start->Data(), done);
            std::optional<Bitmap> picture;
            if (kind == FileKind::Bmp && done == kFileStartBytes)
                picture = LoadBmpRows(head, size, readPiecesAt);
            if (kind == FileKind::Pcx && done == kFileStartBytes)
                picture = DecodePcxRows(head, size, readAt, display);
            if (kind == FileKind::Jpeg && done == kFileStartBytes) {
                start.reset();
                picture = DecodeJpegFile(size, readAt, display);
            }
            if (picture) {
                ::close(fd);
                return std::move(*picture);
            }
            if (done == kFileStartBytes) {
                // The whole file: its first bytes, read already, and the rest.
                FileBuffer file(size);
                std::memcpy(file.Data(), start->Data(), done);
                start.reset();
                done += ReadAllAt(fd, file.Data() + done, size - done, done);
                file.SetSize(done);
                ::close(fd);
                fd = -1;
                return row.Decode(file.Bytes(), display);
            }
            start->SetSize(done);
            ::close(fd);
            fd = -1;
            return row.Decode(start->Bytes(), display);
        } catch (...) {
            if (fd >= 0) ::close(fd);
            throw;
        }
    } catch (const std::exception&) {
        throw Error(kOpenFailedText);
    }
}

void SavePicture(const Bitmap& picture, const std::string& path, Durability durability) {
    try {
        FileKind kind = KindOfName(path);
        if (kind == FileKind::None) throw Error(kSaveFailedText);
        if (kind == FileKind::Bmp) {
            // The rows go to the file from the picture itself, many rows a call.
            std::vector<std::uint8_t> headers;
            WriteFileAtomic(path, BmpFilePieces(picture, headers), durability);
            return;
        }
        // The bytes go to the file as the codec makes them, without a copy of the whole file.
        WriteFileAtomic(
            path,
            [&picture, kind](const ByteSink& sink) { FileKindRow(kind).Encode(picture, sink); },
            durability);
    } catch (const std::exception&) {
        throw Error(kSaveFailedText);
    }
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::size_t size = 0;
    int fd = OpenRegularFile(path, size);
    std::vector<std::uint8_t> bytes(size);
    try {
        bytes.resize(
            ReadAllAt(fd, bytes.data(), size, 0)); // a file that shrank is read as it now is
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

} // namespace rasto
