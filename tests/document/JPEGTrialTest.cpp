// The optimizer's trial: the JPEG made in memory, its preview against libjpeg-turbo's djpeg, the
// bands of the preview against the whole decoding, the size of the BMP file worked out against
// the file itself, and a trial without memory to spare.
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

// The colour comes from the position: red is the column, green the row, blue their sum, each
// modulo 256. Neighbouring pixels therefore differ, while the pattern repeats every 256 pixels:
// (256, 0) is black again, as (0, 0) is. Up to 256 x 256 no two pixels of the 24-bit picture share
// a colour.
Bitmap Picture(int w, int h, PixelFormat format = PixelFormat::Bit24) {
    Bitmap bmp(w, h, PixelFormat::Bit24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, RGB(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    // Drawn at 24 bits and converted afterwards, so a picture in a palette format gets its pixels
    // and palette from SetPixelFormat, not from SetPixel calls on a palette that is still to be
    // filled.
    bmp.SetPixelFormat(format);
    return bmp;
}

struct BmpSizeCase {
    const char* Name;
    PixelFormat Format;
    int W, H;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BmpSizeCase& c, std::ostream* os) {
    *os << c.Name;
}

class BmpFileSizeTest : public ::testing::TestWithParam<BmpSizeCase> {};

// Widths that leave every kind of row padding, and every format's headers and palette.
TEST_P(BmpFileSizeTest, IsTheSizeOfTheFileThePictureSavesAs) {
    const BmpSizeCase& c = GetParam();
    const Bitmap picture = Picture(c.W, c.H, c.Format);
    // The right-hand side really writes the file, so the size worked out has to follow any change
    // in what SaveToStream puts out.
    EXPECT_EQ(BmpFileSize(picture), picture.SaveToStream().size());
}

// BMP rows are padded to a multiple of 4 bytes. Bit24 at 5 pixels takes 15 bytes and 1 of padding,
// Bit16 at 3 takes 6 and 2, Bit8 at 9 takes 9 and 3, and Bit1 at 33 spills one bit into a fifth
// byte, padded to 8. The empty picture checks that the two sizes agree without a row.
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

// A figure from outside the program, where the cases above compare two of its own: 14 bytes of
// file header and 40 of info header, then 64 x 48 x 4 = 12288 of pixels, 12342 in all. Rows of
// 4-byte pixels need no padding. The suite may share the fixture's name because the parameterised
// cases register under the prefix Formats/.
TEST(BmpFileSizeTest, DevicePictureIsItsHeadersAndFourBytesAPixel) {
    EXPECT_EQ(BmpFileSize(Bitmap(64, 48)), 54u + 64u * 48u * 4u);
}

// What djpeg, libjpeg-turbo's own decoder, makes of the bytes, as a PPM; nothing when it is not
// installed.
std::optional<std::vector<TColor>> Djpeg(const std::vector<std::uint8_t>& jpeg, int& w, int& h) {
    // A writable array and not a pointer to a literal: mkdtemp replaces the six X in place with
    // the name it made.
    char pattern[] = "/tmp/rasto-trial-XXXXXX";
    if (!::mkdtemp(pattern)) return std::nullopt;
    const fs::path folder = pattern;
    {
        // The block closes the stream, and so flushes the file, before djpeg opens it.
        std::ofstream out(folder / "in.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string command = "djpeg -pnm -outfile '" + (folder / "out.ppm").string() + "' '" +
                                (folder / "in.jpg").string() + "' 2>/dev/null";
    // A shell that finds no djpeg returns a status other than zero, as does a djpeg that fails;
    // both give nothing below.
    const int status = std::system(command.c_str());
    std::ifstream in(folder / "out.ppm", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // Removed before the first return that depends on the outcome, so the folder goes whether or
    // not djpeg succeeded. The output has been read into memory by then.
    fs::remove_all(folder);
    if (status != 0 || bytes.empty()) return std::nullopt;
    int maxval = 0, consumed = 0;
    // sscanf needs a terminated string, which the file's bytes are not; the first 64 hold the
    // whole header.
    const std::string head(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
    // %n is not counted in the result, so 3 means that width, height and maxval were read. It
    // stores how many characters came before the end of maxval.
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3) return {};
    std::vector<TColor> pixels;
    // One whitespace character parts the header from the samples. For "P6", "403 301" and "255" on
    // three lines, consumed is 3 + 8 + 3 = 14 and the first red byte is at 15.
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
    // Neither side is a multiple of 8 or 16: 403 is 25 x 16 + 3 and 301 is 18 x 16 + 13. The right
    // and bottom edges thus end inside a coding block, and the decoding has to cut them.
    const Bitmap picture = Picture(403, 301, c.Format);
    TCompress comp;
    comp.CompressionQuality = c.Quality;
    comp.Progressive = c.Progressive;
    // All of the picture in view: the band is the whole picture.
    const JPEGTrialResult r = RunJPEGTrial(picture, comp, {}, {0, 0, 403, 301});
    const std::vector<std::uint8_t>& jpeg = r.Jpeg.Data();

    EXPECT_EQ(jpeg, comp.CompressToStream(picture)) << "the bytes a save would write";
    EXPECT_EQ(r.JpgSize, jpeg.size());
    EXPECT_EQ(r.BmpSize, picture.SaveToStream().size());
    EXPECT_EQ(test::QualityOf(jpeg), c.Quality);
    const auto markers = test::ReadJpegMarkers(jpeg);
    // 0xC0 starts a baseline frame, 0xC2 a progressive one.
    EXPECT_EQ(markers.FrameMarker, c.Progressive ? 0xC2 : 0xC0);
    EXPECT_EQ(r.Jpeg.Width(), 403);
    EXPECT_EQ(r.Jpeg.Height(), 301);

    // Fatal, unlike the checks above, because the loop below reads the preview at these
    // coordinates.
    ASSERT_EQ(r.Preview.Width(), 403);
    ASSERT_EQ(r.Preview.Height(), 301);
    EXPECT_EQ(r.PreviewOrigin, (Point{0, 0}));
    int w = 0, h = 0;
    const auto reference = Djpeg(jpeg, w, h);
    // The skip comes after the checks that need no djpeg, so these still run on a machine without
    // it.
    if (!reference) GTEST_SKIP() << "djpeg not found (install libjpeg-turbo-progs)";
    ASSERT_EQ(w, 403);
    ASSERT_EQ(h, 301);
    // Equality to the bit, not within a tolerance: the preview has to be decoded with the same
    // choices of transform, upsampling and colour conversion as djpeg's defaults.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(r.Preview.Pixel(x, y), (*reference)[std::size_t(y * w + x)])
                << "at " << x << ", " << y;
}

// Both frame types appear twice, with qualities from 1 to 99, and the source is a device, a 24-bit
// and a palette picture.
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
    // Counts the distinct colours in the preview of the same picture on a screen of the given
    // depth.
    auto colours = [&](int depth) {
        DisplayFacts display;
        display.ColorDepth = depth;
        const JPEGTrialResult r = RunJPEGTrial(picture, comp, display, {0, 0, 64, 64});
        // EXPECT and not ASSERT: a fatal check returns without a value, which a lambda that
        // returns a count does not allow.
        EXPECT_EQ(r.Preview.Width(), 64);
        std::set<TColor> seen;
        for (int y = 0; y < r.Preview.Height(); ++y)
            for (int x = 0; x < r.Preview.Width(); ++x) seen.insert(r.Preview.Pixel(x, y));
        return seen.size();
    };
    EXPECT_LE(colours(8), 236u);
    // The counterpart at 32 bits shows that the small count above comes from the screen's depth
    // and not from the JPEG having few colours.
    EXPECT_GT(colours(32), 236u);
}

// Where the trial's band lies in the picture.
Rect BandOf(const JPEGTrialResult& r) {
    // Right and Bottom are one past the last pixel, as in the views passed in, so the two can be
    // compared directly.
    const Point at = r.PreviewOrigin;
    return {at.X, at.Y, at.X + r.Preview.Width(), at.Y + r.Preview.Height()};
}

// The band holds the part asked for and is the whole decoding's pixels there.
void ExpectBandHolds(const JPEGTrialResult& r, const Bitmap& whole, Rect part) {
    // Cut to the picture first, since a band can't reach past it: a view of {1400, 950, 1600,
    // 1100} on 1500 x 1000 asks for {1400, 950, 1500, 1000}.
    part = {std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, whole.Width()),
            std::min(part.Bottom, whole.Height())};
    const Point at = r.PreviewOrigin;
    ASSERT_LE(at.X, part.Left);
    ASSERT_LE(at.Y, part.Top);
    ASSERT_GE(at.X + r.Preview.Width(), part.Right);
    ASSERT_GE(at.Y + r.Preview.Height(), part.Bottom);
    EXPECT_EQ(r.Preview.Format(), whole.Format());
    // Compares the whole band, margin included, so a caller that has marked a pixel must put it
    // back first.
    for (int y = 0; y < r.Preview.Height(); ++y)
        for (int x = 0; x < r.Preview.Width(); ++x)
            ASSERT_EQ(r.Preview.Pixel(x, y), whole.Pixel(at.X + x, at.Y + y))
                << "at " << at.X + x << ", " << at.Y + y;
}

struct BandCase {
    const char* Name;
    bool Progressive;
    Rect View, Expected; // the view at the trial, and the band it gives
    Rect Next;           // a part scrolled to afterwards
    bool NewBand;        // whether that part takes a new band
    Rect NextExpected;
};
void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.Name;
}

class JPEGTrialBandTest : public ::testing::TestWithParam<BandCase> {};

// The expected bands follow the constant, but the cases below suit only margins from 150 to 299.
// Below 150 the part down to row 250 would leave the first band, which ends at 100 + kMargin; from
// 300 on the part down to row 400 would still lie inside it.
constexpr int kMargin = kTrialBandMargin;

// A picture of 1500 x 1000, a view of 170 x 100 as the box shows.
TEST_P(JPEGTrialBandTest, TheBandReachesTheMarginBeyondTheViewAndMovesOnlyPastIt) {
    const BandCase& c = GetParam();
    const Bitmap picture = Picture(1500, 1000, PixelFormat::Device);
    TCompress comp;
    comp.CompressionQuality = 80;
    comp.Progressive = c.Progressive;
    JPEGTrialResult r = RunJPEGTrial(picture, comp, {}, c.View);
    const Bitmap whole = r.Jpeg.Decode();
    EXPECT_EQ(BandOf(r), c.Expected);
    ExpectBandHolds(r, whole, c.View);

    // A pixel no decoding gives marks the band held: a new band has the decoded pixel there.
    const TColor decoded = r.Preview.Pixel(0, 0);
    // Flips the top bit of each channel, moving it by 128.
    r.Preview.SetPixel(0, 0, decoded ^ 0x808080);
    CoverPart(r, c.Next);
    EXPECT_EQ(r.Preview.Pixel(0, 0) != (decoded ^ 0x808080), c.NewBand);
    // A band that was kept still carries the mark, which the comparison with the whole decoding
    // would report. A new band has nothing to put back.
    if (!c.NewBand) r.Preview.SetPixel(0, 0, decoded);
    EXPECT_EQ(BandOf(r), c.NextExpected);
    ExpectBandHolds(r, whole, c.Next);
}

INSTANTIATE_TEST_SUITE_P(
    Views, JPEGTrialBandTest,
    ::testing::Values(BandCase{"TopLeftThenALittleDown",
                               false,
                               {0, 0, 170, 100},
                               {0, 0, 170 + kMargin, 100 + kMargin},
                               {20, 150, 190, 250},
                               false,
                               {0, 0, 170 + kMargin, 100 + kMargin}},
                      BandCase{"TopLeftThenPastTheBand",
                               false,
                               {0, 0, 170, 100},
                               {0, 0, 170 + kMargin, 100 + kMargin},
                               {0, 300, 170, 400},
                               true,
                               {0, 300 - kMargin, 170 + kMargin, 400 + kMargin}},
                      BandCase{"MiddleThenSideways",
                               true,
                               {700, 450, 870, 550},
                               {700 - kMargin, 450 - kMargin, 870 + kMargin, 550 + kMargin},
                               {1000, 450, 1170, 550},
                               true,
                               {1000 - kMargin, 450 - kMargin, 1170 + kMargin, 550 + kMargin}},
                      BandCase{"BottomRightThenTopLeft",
                               false,
                               {1330, 900, 1500, 1000},
                               {1330 - kMargin, 900 - kMargin, 1500, 1000},
                               {0, 0, 170, 100},
                               true,
                               {0, 0, 170 + kMargin, 100 + kMargin}},
                      BandCase{"BottomRightProgressiveThenWithin",
                               true,
                               {1330, 900, 1500, 1000},
                               {1330 - kMargin, 900 - kMargin, 1500, 1000},
                               {1330 - kMargin, 900 - kMargin, 1400, 1000},
                               false,
                               {1330 - kMargin, 900 - kMargin, 1500, 1000}},
                      BandCase{"AViewPastThePictureIsCutToIt",
                               false,
                               {1400, 950, 1600, 1100},
                               {1400 - kMargin, 950 - kMargin, 1500, 1000},
                               {-50, -50, 10, 10},
                               true,
                               {0, 0, 10 + kMargin, 10 + kMargin}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(JPEGTrialBandTest, NoPartInViewDecodesNothing) {
    const Bitmap picture = Picture(300, 200);
    TCompress comp;
    comp.CompressionQuality = 90;
    // Called without a view: the file is still made and measured, but no preview is decoded.
    JPEGTrialResult r = RunJPEGTrial(picture, comp);
    EXPECT_TRUE(r.Preview.Empty());
    EXPECT_EQ(r.JpgSize, r.Jpeg.Data().size());
    // Left equals the picture's width, and the columns end at 299, so the part holds no pixel
    // although it is not empty itself.
    CoverPart(r, {300, 0, 400, 100}); // beside the picture
    EXPECT_TRUE(r.Preview.Empty());
    CoverPart(r, {10, 20, 10, 90}); // no column
    EXPECT_TRUE(r.Preview.Empty());
    // The smallest part, one pixel, is enough to get a band, even after calls that gave none.
    CoverPart(r, {10, 20, 11, 21});
    ExpectBandHolds(r, r.Jpeg.Decode(), {10, 20, 11, 21});
}

// Quantised output is dithered from the top of the picture: its band is the whole picture.
TEST(JPEGTrialBandTest, OnAScreenOfFewColoursTheBandIsTheWholePicture) {
    const Bitmap picture = Picture(1500, 1000);
    TCompress comp;
    comp.CompressionQuality = 90;
    JPEGTrialResult r = RunJPEGTrial(picture, comp, DisplayFacts{8}, {700, 450, 870, 550});
    EXPECT_EQ(r.Preview.Format(), PixelFormat::Bit8);
    EXPECT_EQ(r.Preview.Width(), 1500);
    EXPECT_EQ(r.Preview.Height(), 1000);
    // Decode gives the quantised picture here too: the helper compares formats as well as pixels.
    ExpectBandHolds(r, r.Jpeg.Decode(), {0, 0, 1500, 1000});
    const TColor decoded = r.Preview.Pixel(0, 0);
    // The mark is made on the palette index, not the colour, as the preview is an 8-bit picture.
    r.Preview.SetRawPixel(0, 0, r.Preview.RawPixel(0, 0) ^ 1);
    const TColor marked = r.Preview.Pixel(0, 0);
    // Two palette entries could hold the same colour, and then the mark would prove nothing.
    ASSERT_NE(marked, decoded);
    CoverPart(r, {0, 0, 170, 100});
    EXPECT_EQ(r.Preview.Pixel(0, 0), marked) << "the band held";
}

// With no memory to spare the trial fails with the program's own text, whether the preview finds
// none (baseline) or libjpeg for its buffers of a progressive file.
class JPEGTrialMemoryTest : public ::testing::TestWithParam<bool> {};

TEST_P(JPEGTrialMemoryTest, ATrialWithoutMemoryFailsAsTooLarge) {
#if !RASTO_ADDRESS_LIMITS
    GTEST_SKIP() << "the address sanitizer's reservations leave no room for a limit";
#else
    const Bitmap picture = Picture(3000, 2000, PixelFormat::Device);
    const Rect all{0, 0, 3000, 2000}; // in view, its preview takes 18 MB
    TCompress comp;
    comp.CompressionQuality = 90;
    comp.Progressive = GetParam();
    std::string text;
    {
        // 12 MiB is 12582912 bytes, less than the 3000 x 2000 x 3 = 18000000 of the preview. The
        // source picture is made before the cap, and the block lifts it before the checks.
        MemoryCap cap(12u << 20);
        ASSERT_TRUE(cap.Active());
        try {
            RunJPEGTrial(picture, comp, {}, all);
        } catch (const Error& e) {
            text = e.what();
        }
    }
    EXPECT_EQ(text, kTooLargeText);
    // The same call without the cap shows that memory, not the picture or its settings, made the
    // trial fail.
    EXPECT_EQ(RunJPEGTrial(picture, comp, {}, all).Preview.Width(), 3000); // with memory it works
    // A band that finds no memory fails so too, holding nothing.
    JPEGTrialResult r = RunJPEGTrial(picture, comp, {}, {0, 0, 100, 100});
    // There has to be a band first, or its absence at the end would say nothing about CoverPart.
    ASSERT_FALSE(r.Preview.Empty());
    // Cleared so that the first failure's text can't pass for the second's.
    text.clear();
    {
        MemoryCap cap(12u << 20);
        ASSERT_TRUE(cap.Active());
        try {
            // The part reaches far past the small band held, so a new one of full size has to be
            // decoded.
            CoverPart(r, all);
        } catch (const Error& e) {
            text = e.what();
        }
    }
    EXPECT_EQ(text, kTooLargeText);
    EXPECT_TRUE(r.Preview.Empty());
#endif
}

INSTANTIATE_TEST_SUITE_P(Encodings, JPEGTrialMemoryTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Progressive" : "Baseline");
                         });

} // namespace
} // namespace rasto
