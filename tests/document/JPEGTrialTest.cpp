// The optimizer's trial: the JPEG made in memory, its preview against libjpeg-turbo's djpeg, the
// size of the BMP file worked out against the file itself, and a trial without memory to spare.
#include "document/JPEGTrial.h"
#include "../support/AddressLimit.h"
#include "../support/JpegMarkers.h"
#include "../support/MemoryCap.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>

namespace rasto {
namespace {

namespace fs = std::filesystem;

Bitmap Picture(int w, int h, PixelFormat format = PixelFormat::Bit24) {
    Bitmap bmp(w, h, PixelFormat::Bit24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, RGB(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    bmp.SetPixelFormat(format);
    return bmp;
}

struct BmpSizeCase {
    const char* Name;
    PixelFormat Format;
    int W, H;
};
void PrintTo(const BmpSizeCase& c, std::ostream* os) {
    *os << c.Name;
}

class BmpFileSizeTest : public ::testing::TestWithParam<BmpSizeCase> {};

// Widths that leave every kind of row padding, and every format's headers and palette.
TEST_P(BmpFileSizeTest, IsTheSizeOfTheFileThePictureSavesAs) {
    const BmpSizeCase& c = GetParam();
    const Bitmap picture = Picture(c.W, c.H, c.Format);
    EXPECT_EQ(BmpFileSize(picture), picture.SaveToStream().size());
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpFileSizeTest,
                         ::testing::Values(BmpSizeCase{"Device", PixelFormat::Device, 7, 3},
                                           BmpSizeCase{"Bit32", PixelFormat::Bit32, 5, 2},
                                           BmpSizeCase{"Bit24", PixelFormat::Bit24, 5, 3},
                                           BmpSizeCase{"Bit16", PixelFormat::Bit16, 3, 4},
                                           BmpSizeCase{"Bit15", PixelFormat::Bit15, 3, 4},
                                           BmpSizeCase{"Bit8", PixelFormat::Bit8, 9, 2},
                                           BmpSizeCase{"Bit4", PixelFormat::Bit4, 9, 2},
                                           BmpSizeCase{"Bit1", PixelFormat::Bit1, 33, 2},
                                           BmpSizeCase{"Empty", PixelFormat::Device, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BmpFileSizeTest, DevicePictureIsItsHeadersAndFourBytesAPixel) {
    EXPECT_EQ(BmpFileSize(Bitmap(64, 48)), 54u + 64u * 48u * 4u);
}

// What djpeg, libjpeg-turbo's own decoder, makes of the bytes, as a PPM; nothing when it is not
// installed.
std::optional<std::vector<TColor>> Djpeg(const std::vector<std::uint8_t>& jpeg, int& w, int& h) {
    char pattern[] = "/tmp/rasto-trial-XXXXXX";
    if (!::mkdtemp(pattern)) return std::nullopt;
    const fs::path folder = pattern;
    {
        std::ofstream out(folder / "in.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string command = "djpeg -pnm -outfile '" + (folder / "out.ppm").string() + "' '" +
                                (folder / "in.jpg").string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(folder / "out.ppm", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    fs::remove_all(folder);
    if (status != 0 || bytes.empty()) return std::nullopt;
    int maxval = 0, consumed = 0;
    const std::string head(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3) return {};
    std::vector<TColor> pixels;
    const std::uint8_t* p = bytes.data() + consumed + 1;
    for (int i = 0; i < w * h; ++i, p += 3) pixels.push_back(RGB(p[0], p[1], p[2]));
    return pixels;
}

struct TrialCase {
    const char* Name;
    int Quality;
    bool Progressive;
    PixelFormat Format;
};
void PrintTo(const TrialCase& c, std::ostream* os) {
    *os << c.Name;
}

class JPEGTrialTest : public ::testing::TestWithParam<TrialCase> {};

TEST_P(JPEGTrialTest, CompressesInMemoryAndPreviewsThePictureAtItsOwnSize) {
    const TrialCase& c = GetParam();
    const Bitmap picture = Picture(403, 301, c.Format);
    TCompress comp;
    comp.CompressionQuality = c.Quality;
    comp.Progressive = c.Progressive;
    const JPEGTrialResult r = RunJPEGTrial(picture, comp);

    EXPECT_EQ(r.Jpeg, comp.CompressToStream(picture)) << "the bytes a save would write";
    EXPECT_EQ(r.JpgSize, r.Jpeg.size());
    EXPECT_EQ(r.BmpSize, picture.SaveToStream().size());
    EXPECT_EQ(test::QualityOf(r.Jpeg), c.Quality);
    const auto markers = test::ReadJpegMarkers(r.Jpeg);
    EXPECT_EQ(markers.FrameMarker, c.Progressive ? 0xC2 : 0xC0);

    ASSERT_EQ(r.Preview.Width(), 403);
    ASSERT_EQ(r.Preview.Height(), 301);
    int w = 0, h = 0;
    const auto reference = Djpeg(r.Jpeg, w, h);
    if (!reference) GTEST_SKIP() << "djpeg not found (install libjpeg-turbo-progs)";
    ASSERT_EQ(w, 403);
    ASSERT_EQ(h, 301);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(r.Preview.Pixel(x, y), (*reference)[std::size_t(y * w + x)])
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, JPEGTrialTest,
    ::testing::Values(TrialCase{"Quality90", 90, false, PixelFormat::Device},
                      TrialCase{"Quality99Progressive", 99, true, PixelFormat::Device},
                      TrialCase{"Quality1FromBit24", 1, false, PixelFormat::Bit24},
                      TrialCase{"Quality50FromBit8", 50, true, PixelFormat::Bit8}),
    [](const auto& info) { return std::string(info.param.Name); });

// On a screen of 256 colours or fewer the preview is quantised, as an opened JPEG is there.
TEST(JPEGTrialScreenTest, PreviewDecodesForTheScreen) {
    const Bitmap picture = Picture(64, 64); // 4096 colours
    TCompress comp;
    comp.CompressionQuality = 90;
    auto colours = [&](int depth) {
        DisplayFacts display;
        display.ColorDepth = depth;
        const JPEGTrialResult r = RunJPEGTrial(picture, comp, display);
        EXPECT_EQ(r.Preview.Width(), 64);
        std::set<TColor> seen;
        for (int y = 0; y < r.Preview.Height(); ++y)
            for (int x = 0; x < r.Preview.Width(); ++x) seen.insert(r.Preview.Pixel(x, y));
        return seen.size();
    };
    EXPECT_LE(colours(8), 236u);
    EXPECT_GT(colours(32), 236u);
}

// With no memory to spare the trial fails with the program's own text, whether the preview finds
// none (baseline) or libjpeg for its buffers of a progressive file.
class JPEGTrialMemoryTest : public ::testing::TestWithParam<bool> {};

TEST_P(JPEGTrialMemoryTest, ATrialWithoutMemoryFailsAsTooLarge) {
#if !RASTO_ADDRESS_LIMITS
    GTEST_SKIP() << "the address sanitizer's reservations leave no room for a limit";
#else
    const Bitmap picture = Picture(3000, 2000, PixelFormat::Device); // its preview takes 18 MB
    TCompress comp;
    comp.CompressionQuality = 90;
    comp.Progressive = GetParam();
    std::string text;
    {
        MemoryCap cap(12u << 20);
        ASSERT_TRUE(cap.Active());
        try {
            RunJPEGTrial(picture, comp);
        } catch (const Error& e) {
            text = e.what();
        }
    }
    EXPECT_EQ(text, kTrialTooLargeText);
    EXPECT_EQ(RunJPEGTrial(picture, comp).Preview.Width(), 3000); // and with memory it works
#endif
}

INSTANTIATE_TEST_SUITE_P(Encodings, JPEGTrialMemoryTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Progressive" : "Baseline");
                         });

} // namespace
} // namespace rasto
