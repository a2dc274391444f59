/*
 * Checks reading a file or a block of memory through one interface, and writing scattered buffers
 * to a descriptor. Most tests write seeded bytes into a temporary folder, open them as a
 * FileSource, and hold its answers against a MemorySource over the same bytes or against the bytes
 * themselves. Sizes and offsets are picked around kFileStartBytes, IOV_MAX and the end of the
 * data, where the reading has to change course. MemorySource points at its bytes without copying
 * them, so they must outlive it.
 */
#include "io/ByteSource.h"
#include "io/Fd.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace rasto;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A folder of its own, removed afterwards.
class Folder {
public:
    // mkdtemp fills in the X's in place, so the pattern must be a writable array; FPath copies the
    // result before the array goes away.
    Folder() {
        char pattern[] = "/tmp/rasto-io-XXXXXX";
        FPath = ::mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(FPath); }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }

private:
    fs::path FPath;
};

// The same seed gives the same bytes on each run, so a failure can be repeated.
Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(random());
    return b;
}

// The stream is a temporary, closed at the end of the statement, so the bytes have left its buffer
// before a caller opens the file.
void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives an empty string when f returns normally; exceptions other than Error pass through and fail
// the test.
std::string ErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Pieces of every length from 0 to 11 in turn, more of them than one system call takes, over a
// buffer as long as they are in all.
struct Pieces {
    // Sums the lengths first because the spans point into Buffer, which must have its final size
    // before they are made. 13 pieces take 0 + 1 + ... + 11 + 0 = 66 bytes. Resizing Buffer later,
    // or copying the struct, would leave List pointing at the wrong memory.
    explicit Pieces(std::size_t count) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += i % 12;
        Buffer.assign(total, 0xEE);
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            List.emplace_back(Buffer.data() + at, i % 12);
            at += i % 12;
        }
    }
    Bytes Buffer;
    std::vector<std::span<std::uint8_t>> List;
};

class SourceSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SourceSizeTest, AFileGivesTheBytesThatMemoryGives) {
    const std::size_t size = GetParam();
    Folder dir;
    const Bytes bytes = Random(size, static_cast<unsigned>(size));
    Write(dir / "f", bytes);
    const FileSource file(dir / "f");
    const MemorySource memory(bytes);
    ASSERT_EQ(file.Size(), size);
    ASSERT_EQ(memory.Size(), size);
    // A file's first bytes are at hand; all of them, and so read in place, when it is small.
    EXPECT_EQ(Bytes(file.Start().begin(), file.Start().end()),
              Bytes(bytes.begin(), bytes.begin() + std::min(size, kFileStartBytes)));
    EXPECT_EQ(file.InMemory(), size <= kFileStartBytes);
    EXPECT_TRUE(memory.InMemory());
    EXPECT_EQ(memory.Start().data(), bytes.data());

    // With 70 bytes the offsets are 0, 23, 70 and 75; asking for 4096 at 23 must give 47.
    for (std::size_t offset : {std::size_t(0), size / 3, size, size + 5})
        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(4096), size + 9}) {
            SCOPED_TRACE(std::to_string(offset) + " + " + std::to_string(n));
            // One spare byte beyond n, so that an overrun by one source shows as a difference.
            Bytes a(n + 1, 0xAB), b(n + 1, 0xAB);
            const std::size_t got = file.ReadAt(offset, a.data(), n);
            EXPECT_EQ(got, offset < size ? std::min(n, size - offset) : 0);
            EXPECT_EQ(memory.ReadAt(offset, b.data(), n), got);
            EXPECT_EQ(a, b); // nothing written past what there was
        }

    // More pieces than one call moves, some empty, reaching past the end.
    for (std::size_t offset : {std::size_t(0), std::size_t(5), size / 2}) {
        Pieces a(2 * IOV_MAX + 7), b(2 * IOV_MAX + 7);
        const std::size_t got = file.ReadPiecesAt(offset, a.List);
        // Clamping the offset keeps the unsigned subtraction from wrapping: size 1 at offset 5
        // gives 1 - 1 = 0 bytes.
        EXPECT_EQ(got, std::min(a.Buffer.size(), size - std::min(offset, size)));
        EXPECT_EQ(memory.ReadPiecesAt(offset, b.List), got);
        EXPECT_EQ(a.Buffer, b.Buffer);
        EXPECT_EQ(Bytes(a.Buffer.begin(), a.Buffer.begin() + std::ptrdiff_t(got)),
                  Bytes(bytes.begin() + std::ptrdiff_t(std::min(offset, size)),
                        bytes.begin() + std::ptrdiff_t(std::min(offset, size) + got)));
    }

    // The whole at once: bytes in memory where they stand, a file's as they are.
    const WholeBytes<std::allocator<std::uint8_t>> wholeFile(file), wholeMemory(memory);
    EXPECT_EQ(Bytes(wholeFile.Bytes().begin(), wholeFile.Bytes().end()), bytes);
    EXPECT_EQ(wholeMemory.Bytes().data(), bytes.data());
    EXPECT_EQ(wholeMemory.Bytes().size(), size);
}

// The sizes lie on both sides of kFileStartBytes, the largest file held whole. The lambda names
// each case, such as of_70, because test names take only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, SourceSizeTest,
                         ::testing::Values(0, 1, 70, kFileStartBytes - 1, kFileStartBytes,
                                           kFileStartBytes + 1, 3 * kFileStartBytes + 17),
                         [](const auto& info) { return "of_" + std::to_string(info.param); });

TEST(FileSource, RefusesWhatIsNoRegularFileAndFilesOverTheLimitBeforeReadingThem) {
    Folder dir;
    Write(dir / "ten", Bytes(10, 1));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // An empty name gives the folder itself. The pipe has no writer, so an open that waits for one
    // would hang here. The braces matter: with parentheses the statement would declare a variable
    // called path.
    for (const std::string& path : {dir / "", std::string("/dev/null"), dir / "pipe", dir / "none"})
        EXPECT_EQ(ErrorText([&] { FileSource{path}; }), "Cannot open file") << path;
    // The limit is inclusive: ten bytes are refused at 9 and accepted at 10.
    EXPECT_EQ(ErrorText([&] { FileSource(dir / "ten", 9); }), "Cannot open file");
    EXPECT_EQ(FileSource(dir / "ten", 10).Size(), 10u);
}

TEST(FileSource, AFileThatShrinksOnceOpenedEndsWhereItNowEnds) {
    // Opened, then cut short: the reads end where the file now ends.
    Folder dir;
    // Longer than kFileStartBytes, so the file is not held whole and later reads must go back to
    // it.
    const Bytes bytes = Random(3 * kFileStartBytes, 3);
    Write(dir / "f", bytes);
    const FileSource file(dir / "f");
    ASSERT_EQ(::truncate((dir / "f").c_str(), 1000), 0);
    Bytes out(kFileStartBytes);
    EXPECT_EQ(file.ReadAt(kFileStartBytes, out.data(), out.size()), 0u);
    EXPECT_EQ(file.ReadAt(900, out.data(), out.size()), 100u);
    const WholeBytes<std::allocator<std::uint8_t>> whole(file);
    // Must stop the test on a mismatch, since the comparison below would run past bytes if whole
    // were longer than it.
    ASSERT_EQ(whole.Bytes().size(), kFileStartBytes); // its first bytes were read before
    EXPECT_TRUE(std::equal(whole.Bytes().begin(), whole.Bytes().end(), bytes.begin()));
}

TEST(SourceWindow, ReadsAFileInWindowsAsItsBytesInMemory) {
    Folder dir;
    const Bytes bytes = Random(kFileStartBytes + 3001, 5);
    Write(dir / "f", bytes);
    const FileSource file(dir / "f");
    const MemorySource memory(bytes);
    // Were the file held in memory, the loop below would not test reading through windows.
    ASSERT_FALSE(file.InMemory());
    for (std::size_t capacity : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        SCOPED_TRACE(capacity);
        SourceWindow fromFile(file, capacity), fromMemory(memory, capacity);
        // Forwards in steps of every length, now and then a few bytes back.
        std::mt19937 random(static_cast<unsigned>(capacity));
        // Runs 20 bytes past the end to cover reads there too. Lengths go up to 4999, so a read
        // can be larger than even the widest window.
        for (std::size_t at = 0, step = 0; at < bytes.size() + 20; ++step) {
            const std::size_t n = random() % 5000;
            Bytes a(n), b(n);
            ASSERT_EQ(fromFile.Read(at, a.data(), n), fromMemory.Read(at, b.data(), n)) << at;
            ASSERT_EQ(a, b) << at;
            const std::span<const std::uint8_t> held = fromFile.At(at);
            EXPECT_LE(held.size(), capacity);
            if (at < bytes.size()) {
                ASSERT_FALSE(held.empty()) << at;
                EXPECT_EQ(held[0], bytes[at]);
            } else {
                EXPECT_TRUE(held.empty());
            }
            // Each fourth step goes back three bytes from where the last read began, as from 7000
            // to 6997; the check on at keeps it from wrapping below zero.
            at = step % 4 == 3 && at > 3 ? at - 3 : at + n;
        }
    }
    // Bytes in memory are read where they stand.
    SourceWindow fromMemory(memory);
    EXPECT_EQ(fromMemory.At(10).data(), bytes.data() + 10);
    EXPECT_EQ(fromMemory.At(10).size(), bytes.size() - 10);
}

TEST(Fd, WritePiecesWritesEveryPieceInOrderAndClosesOnce) {
    Folder dir;
    // More pieces than a single writev accepts, so the list has to be split without losing or
    // reordering any.
    Pieces pieces(3 * IOV_MAX + 1);
    std::mt19937 random(9);
    for (auto& v : pieces.Buffer) v = static_cast<std::uint8_t>(random());
    const std::vector<std::span<const std::uint8_t>> list(pieces.List.begin(), pieces.List.end());
    Fd out(::open((dir / "w").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(out.Valid());
    EXPECT_TRUE(WritePieces(out.Get(), list));
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.Valid());
    EXPECT_TRUE(out.Close()); // nothing left to close
    const FileSource back(dir / "w");
    Bytes got(back.Size());
    back.ReadAt(0, got.data(), got.size());
    // Vector equality covers the length too, so missing or extra bytes in the file also fail.
    EXPECT_EQ(got, pieces.Buffer);

    // A descriptor that takes no writes fails the write, and a read error is no end of file.
    Fd readOnly(::open((dir / "w").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(WritePieces(readOnly.Get(), list));
    Fd writeOnly(::open((dir / "w").c_str(), O_WRONLY | O_CLOEXEC));
    // Piece 5 is five bytes long, so the read asks for real data. The failure must come back as no
    // value, as a count of 0 would look like the end of the file.
    std::vector<std::span<std::uint8_t>> into = {pieces.List[5]};
    EXPECT_FALSE(ReadPiecesAt(writeOnly.Get(), into, 0).has_value());
}

} // namespace
