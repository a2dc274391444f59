#include "document/Files.h"
#include "../formats/FormatTestSupport.h"
#include "../support/AddressLimit.h"
#include "document/FileKinds.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace rasto;
using rasto::test::ErrorText;
using rasto::test::ReadBytes;
using rasto::test::TempDir;
using rasto::test::WriteBytes;

namespace {

struct NameCase {
    const char* Name;
    FileKind Kind;
};

TEST(FileKinds, TheExtensionAloneChoosesTheKind) {
    const NameCase cases[] = {
        {"photo.JPG", FileKind::Jpeg},    {"photo.jpg", FileKind::Jpeg},
        {"photo.Jpe", FileKind::Jpeg},    {"photo.jpeg", FileKind::Jpeg},
        {"photo.jfif", FileKind::None},   {"a.GIF", FileKind::Gif},
        {"a.pcx", FileKind::Pcx},         {"/tmp/x.y/a.bmp", FileKind::Bmp},
        {"a.bmp.tif", FileKind::None},    {"no extension", FileKind::None},
        {"shot.PNG", FileKind::Png},      {"a.png.bmp", FileKind::Bmp},
        {"dir.bmp/name", FileKind::None}, {"dir.bmp\\name", FileKind::None},
        {"c.bmp:stream", FileKind::None}, {".bmp", FileKind::Bmp},
    };
    for (const NameCase& c : cases) EXPECT_EQ(KindOfName(c.Name), c.Kind) << c.Name;
}

TEST(FileKinds, EveryExtensionOfARowLeadsBackToIt) {
    for (const FileKindInfo& row : FileKinds()) {
        ASSERT_FALSE(row.Extensions.empty());
        ASSERT_NE(row.Decode, nullptr);
        ASSERT_NE(row.Encode, nullptr);
        EXPECT_EQ(&FileKindRow(row.Kind), &row);
        for (const FileExtensionInfo& e : row.Extensions) {
            EXPECT_EQ(KindOfName(std::string("x") + e.Extension), row.Kind) << e.Extension;
            if (!e.FilterText) continue;
            // The entry's pattern is the extension's own.
            std::string pattern = "(*";
            for (const char* c = e.Extension; *c; ++c)
                pattern += static_cast<char>(std::tolower(*c));
            EXPECT_NE(std::string(e.FilterText).find(pattern + ")"), std::string::npos)
                << e.FilterText;
        }
    }
}

TEST(FileKinds, DialogEntriesComeFromTheTable) {
    const std::vector<std::string> save = {"GIF Image  (*.gif)",      "PCX Files  (*.pcx)",
                                           "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)",
                                           "Bitmaps (*.bmp)",         "PNG Image (*.png)"};
    EXPECT_EQ(SaveFilters(), save);
    std::vector<std::string> open = {"All (*.gif;*.pcx;*.jpg;*.jpeg;*.bmp;*.png)"};
    open.insert(open.end(), save.begin(), save.end());
    EXPECT_EQ(OpenFilters(), open);
    EXPECT_EQ(SaveFilters().at(static_cast<std::size_t>(DefaultSaveFilter())), "Bitmaps (*.bmp)");
    EXPECT_EQ(DefaultSaveSuffix(), "bmp");
}

// A picture of few colours in flat blocks, which every codec keeps (JPEG nearly).
Bitmap Blocks() {
    Bitmap picture(32, 16, PixelFormat::Device);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            picture.SetPixel(x, y, x < 16 ? (y < 8 ? clRed : clNavy) : (y < 8 ? clWhite : clLime));
    return picture;
}

TEST(FileKinds, EachRowOpensWhatItSaves) {
    const Bitmap picture = Blocks();
    for (const FileKindInfo& row : FileKinds()) {
        SCOPED_TRACE(row.Extensions.front().Extension);
        const Bitmap back = DecodePicture(row.Kind, EncodePicture(row.Kind, picture));
        ASSERT_EQ(back.Width(), picture.Width());
        ASSERT_EQ(back.Height(), picture.Height());
        const int tolerance = row.Kind == FileKind::Jpeg ? 8 : 0;
        for (int y : {1, 6, 9, 14})
            for (int x : {1, 14, 17, 30}) {
                const TColor a = picture.Pixel(x, y), b = back.Pixel(x, y);
                EXPECT_NEAR(int(GetRValue(a)), int(GetRValue(b)), tolerance) << x << "," << y;
                EXPECT_NEAR(int(GetGValue(a)), int(GetGValue(b)), tolerance) << x << "," << y;
                EXPECT_NEAR(int(GetBValue(a)), int(GetBValue(b)), tolerance) << x << "," << y;
            }
    }
}

// A file larger than its first bytes goes to its kind's decoder as a file: read in windows, in
// pieces or whole, as the kind reads it, it gives the picture its bytes give from memory. An
// 8-bit picture of noise, so that no codec makes it small.
TEST(FileKinds, EachRowOpensALargeFileAsItsBytesFromMemory) {
    Bitmap picture(700, 500, PixelFormat::Bit8);
    std::mt19937 random(4);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) picture.SetRawPixel(x, y, random() & 0xFF);
    TempDir dir;
    for (const FileKindInfo& row : FileKinds()) {
        SCOPED_TRACE(row.Extensions.front().Extension);
        const std::vector<std::uint8_t> bytes = EncodePicture(row.Kind, picture);
        ASSERT_GT(bytes.size(), 2 * kFileStartBytes);
        const std::string path = dir / (std::string("large") + row.Extensions.front().Extension);
        WriteBytes(path, bytes);
        EXPECT_TRUE(SamePicture(OpenPicture(path), DecodePicture(row.Kind, bytes)));
    }
}

// Opening a name that is no regular file fails at once; a pipe must not wait for a writer. Should
// the opening hang, the test writes to the pipe itself so that it can end, and fails.
TEST(OpenPicture, FoldersDevicesAndPipesFailAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.gif");
    std::filesystem::create_symlink("/dev/zero", dir / "device.jpg");
    for (const char* name : {"pipe.bmp", "folder.gif", "device.jpg", "missing.pcx"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        auto opening = std::async(std::launch::async,
                                  [path] { return ErrorText([&] { OpenPicture(path); }); });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "the opening waits";
        }
        EXPECT_EQ(opening.get(), kOpenFailedText);
    }
}

// Bytes this process has read from files so far (the kernel's own count).
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// Only the first bytes of a large file that is no picture are read: a sparse file of zeros named
// like a picture costs no memory or time of its size. A file larger than any picture is refused
// unread.
TEST(OpenPicture, AFileThatIsNoPictureIsRefusedOnItsFirstBytes) {
    TempDir dir;
    struct Case {
        const char* Name;
        std::uint64_t Size;
    } cases[] = {{"zeros.bmp", 256u << 20}, {"zeros.pcx", 256u << 20}, {"zeros.gif", 256u << 20},
                 {"zeros.jpg", 256u << 20}, {"zeros.png", 256u << 20}, {"huge.bmp", 3ull << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir / c.Name;
        // "BM" for the huge one, a zero byte (no signature of any kind) for the others.
        WriteBytes(path, std::string(c.Name) == "huge.bmp" ? std::vector<std::uint8_t>{'B', 'M'}
                                                           : std::vector<std::uint8_t>{0});
        ASSERT_EQ(::truncate(path.c_str(), off_t(c.Size)), 0);
        const std::uint64_t before = BytesRead();
        EXPECT_EQ(ErrorText([&] { OpenPicture(path); }), kOpenFailedText);
        EXPECT_LT(BytesRead() - before, std::uint64_t(1) << 20);
    }
}

// A large BMP's rows are read straight into the picture: every kind of uncompressed file gives
// the very bytes of reading the whole file (padding bytes of the file never reach the picture),
// and a file cut short in its pixels is refused as the whole-file reading refuses it.
TEST(OpenPicture, ALargeBmpGivesWhatReadingTheWholeFileGives) {
    struct Case {
        const char* Name;
        PixelFormat Format;
        int Width;
        bool TopDown;     // height stored negative, rows top-down
        bool Bitfields16; // a 16-bit file with 5-6-5 masks
        std::size_t Cut;  // bytes removed from the end
        bool Opens;
        bool Converted = false; // its masks made 4-4-4: its pixels converted from the whole file
    };
    const Case cases[] = {
        {"1 bit", PixelFormat::Bit1, 1001, false, false, 0, true},
        {"4 bit", PixelFormat::Bit4, 999, false, false, 0, true},
        {"8 bit", PixelFormat::Bit8, 601, false, false, 0, true},
        {"15 bit", PixelFormat::Bit15, 301, false, false, 0, true},
        {"16 bit", PixelFormat::Bit16, 301, false, true, 0, true},
        {"16 bit of 4-4-4 masks", PixelFormat::Bit16, 301, false, true, 0, true, true},
        {"16 bit of 4-4-4 masks, last row cut", PixelFormat::Bit16, 301, false, true, 40, false,
         true},
        {"24 bit", PixelFormat::Bit24, 333, false, false, 0, true},
        {"24 bit top-down", PixelFormat::Bit24, 333, true, false, 0, true},
        {"32 bit", PixelFormat::Bit32, 200, false, false, 0, true},
        {"last padding missing", PixelFormat::Bit24, 333, false, false, 1, true},
        {"last row cut", PixelFormat::Bit24, 333, false, false, 40, false},
        {"top-down, last row cut", PixelFormat::Bit8, 601, true, false, 40, false},
    };
    constexpr int kHeight = 800;
    TempDir dir;
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> file =
            test::RandomBmpFile(c.Format, c.Width, kHeight, c.TopDown, random);
        const std::uint32_t offBits =
            file[10] | (file[11] << 8) | (file[12] << 16) | (std::uint32_t(file[13]) << 24);
        // Garbage in the rows' padding, which the picture must not take.
        const std::size_t stride = RowBytes(c.Width, BitsPerPixel(c.Format));
        const std::size_t used = (std::size_t(c.Width) * BitsPerPixel(c.Format) + 7) / 8;
        for (std::size_t row = 0; row < kHeight; ++row)
            for (std::size_t i = used; i < stride; ++i) file[offBits + row * stride + i] = 0xA5;
        if (c.Converted)
            for (std::size_t i = 0; i < 3; ++i) {
                const std::uint32_t mask = 0x0F00u >> (4 * i);
                std::memcpy(&file[54 + 4 * i], &mask, 4);
            }
        ASSERT_GT(file.size(), kFileStartBytes);
        file.resize(file.size() - c.Cut);
        const std::string path = dir / (std::string("large") + std::to_string(&c - cases) + ".bmp");
        WriteBytes(path, file);

        Bitmap whole;
        const std::string wholeError = ErrorText([&] { whole.LoadFromStream(file); });
        const std::string error = ErrorText([&] {
            const Bitmap opened = OpenPicture(path);
            EXPECT_TRUE(SamePicture(opened, whole));
            ASSERT_EQ(opened.ByteSize(), whole.ByteSize());
            EXPECT_EQ(std::memcmp(opened.Bits(), whole.Bits(), whole.ByteSize()), 0);
        });
        EXPECT_EQ(wholeError.empty(), c.Opens) << wholeError;
        EXPECT_EQ(error.empty(), c.Opens) << error;
        if (c.Bitfields16 && c.Opens) {
            EXPECT_EQ(whole.Format(), c.Converted ? PixelFormat::Bit32 : PixelFormat::Bit16);
        }
    }
}

// A BMP cut short by another program while it is read gives the picture or the failure, never a
// fault of the process.
TEST(OpenPicture, AFileThatShrinksWhileReadGivesThePictureOrTheFailure) {
    TempDir dir;
    const std::string path = dir / "big.bmp";
    const std::vector<std::uint8_t> whole = Bitmap(2000, 1500, PixelFormat::Bit24).SaveToStream();
    std::atomic<bool> stop = false;
    int pictures = 0, failures = 0;
    for (int round = 0; round < 40; ++round) {
        WriteBytes(path, whole);
        std::thread cutter([&, round] {
            std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 20)));
            if (!stop) ::truncate(path.c_str(), 4096);
        });
        const std::string text = ErrorText([&] {
            const Bitmap picture = OpenPicture(path);
            EXPECT_EQ(picture.Width(), 2000);
            ++pictures;
        });
        cutter.join();
        if (!text.empty()) {
            EXPECT_EQ(text, kOpenFailedText);
            ++failures;
        }
    }
    stop = true;
    EXPECT_EQ(pictures + failures, 40);
}

// A picture with no pixels, of any size and format, saves under every kind of the table as a
// file that opens again as a picture of that size, or its save fails with the command's text and
// the file there stays as it was: never a file that does not open, reported as saved. The empty
// picture a 0-byte BMP opens as is saved as decided per kind: BMP data (".bmp", ".pcx") as an
// empty file, which opens as that picture; GIF as its file of an empty frame; JPEG and PNG, which
// have no file of no pixels, not at all.
TEST(SavePicture, APictureWithNoPixelsOpensAgainOrIsRefused) {
    TempDir dir;
    WriteBytes(dir / "empty.bmp", {});
    const Bitmap opened = OpenPicture(dir / "empty.bmp");
    ASSERT_EQ(opened.Width(), 0);
    ASSERT_EQ(opened.Height(), 0);
    struct Empty {
        const char* Name;
        Bitmap Picture;
    };
    const Empty empties[] = {
        {"opened from a 0-byte BMP", opened},
        {"0 x 0, 8 bits", Bitmap(0, 0, PixelFormat::Bit8)},
        {"7 x 0, 24 bits", Bitmap(7, 0, PixelFormat::Bit24)},
        {"0 x 5, device", Bitmap(0, 5, PixelFormat::Device)},
    };
    struct Decision {
        FileKind Kind;
        bool Saves;
        int Bytes; // the file's size; -1: any
    };
    const Decision decisions[] = {
        {FileKind::Bmp, true, 0},    {FileKind::Pcx, true, 0},   {FileKind::Gif, true, -1},
        {FileKind::Jpeg, false, -1}, {FileKind::Png, false, -1},
    };
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const FileKindInfo& row : FileKinds())
        for (const Empty& empty : empties) {
            SCOPED_TRACE(std::string(row.Extensions.front().Extension) + ", " + empty.Name);
            const std::string path =
                dir / (std::string("saved") + row.Extensions.front().Extension);
            WriteBytes(path, old);
            const std::string error = ErrorText([&] { SavePicture(empty.Picture, path); });
            if (error.empty()) {
                const std::string reopened = ErrorText([&] {
                    const Bitmap back = OpenPicture(path);
                    EXPECT_EQ(back.Width(), empty.Picture.Width());
                    EXPECT_EQ(back.Height(), empty.Picture.Height());
                });
                EXPECT_EQ(reopened, "") << "saved, but does not open";
            } else {
                EXPECT_EQ(error, kSaveFailedText);
                EXPECT_EQ(ReadBytes(path), old);
            }
            if (&empty != &empties[0]) continue;
            for (const Decision& d : decisions) {
                if (d.Kind != row.Kind) continue;
                EXPECT_EQ(error.empty(), d.Saves) << error;
                if (d.Bytes >= 0) {
                    EXPECT_EQ(ReadBytes(path).size(), std::size_t(d.Bytes));
                }
            }
        }
}

// Saving as GIF, JPEG or PNG works from the picture itself, a row or a band at a time: under a
// limit of the address space 16 MB above what the picture and the program take, a 6000 x 4000
// 4-bit picture (12 MB) saves, although one byte a pixel (24 MB) or 24 bits a pixel (72 MB) of it
// would not fit. Run in a child process, which the limit binds alone.
TEST(EncodePicture, GifJpegAndPngNeedNoCopyOfThePicture) {
    if (!RASTO_ADDRESS_LIMITS) GTEST_SKIP() << "no limit of the address space here";
    for (FileKind kind : {FileKind::Gif, FileKind::Jpeg, FileKind::Png}) {
        SCOPED_TRACE(FileKindRow(kind).Extensions.front().Extension);
        const int status = rasto::test::ExitStatusInChild([kind] {
            // Bands of 100 rows in turn of two colours: a small file of either kind.
            auto bands = [](int width, int height) {
                Bitmap b(width, height, PixelFormat::Bit4);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) b.SetRawPixel(x, y, (y / 100) % 2 ? 9 : 3);
                return b;
            };
            const Bitmap picture = bands(6000, 4000);
            (void)EncodePicture(kind, bands(60, 400)); // libjpeg and the allocator set up first
            rasto::test::LimitAddressSpace(rasto::test::AddressSpace() + (16u << 20));
            return EncodePicture(kind, picture).size() > 100 ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "1: no file, 100: it failed (no memory)";
    }
}

} // namespace
