// The optimizer's trial and display copies, on files in a fresh folder.
#include "document/JPEGTrial.h"
#include "../support/JpegMarkers.h"
#include "document/Files.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rasto {
namespace {

namespace fs = std::filesystem;

// One row of the table: a picture of W x H, the box it must fit, and the size expected. Name
// becomes the suffix of the test's name, so it has to be unique and made of letters and digits.
struct FitCase {
    const char* Name;
    int W, H, BoxW, BoxH;
    DisplaySize Expected;
};

class FitSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitSizeTest, FitsTheBoxKeepingProportions) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitSize(c.W, c.H, c.BoxW, c.BoxH), c.Expected);
}

// The tighter side sets the scale and the other side is rounded: 4000 x 3000 in 181 x 113 is bound
// by its height, and 4000 * 113 / 3000 = 150.67 gives 151. A picture smaller than the box is not
// enlarged. A 10000 x 3 strip would come to 0.03 pixels high, so the result is held at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitSizeTest,
    ::testing::Values(FitCase{"FitsAsItIs", 100, 50, 181, 113, {100, 50}},
                      FitCase{"ExactlyTheBox", 181, 113, 181, 113, {181, 113}},
                      FitCase{"FourByThree", 4000, 3000, 181, 113, {151, 113}},
                      FitCase{"WiderOnly", 400, 50, 200, 100, {200, 25}},
                      FitCase{"ThinStripKeepsAPixel", 10000, 3, 100, 100, {100, 1}},
                      FitCase{"TallStripKeepsAPixel", 3, 10000, 100, 100, {1, 100}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DisplayCopyTest, EachPixelAveragesWhatItCovers) {
    // 4 x 2 in two 2 x 2 blocks: one of two greys, one of red and blue.
    Bitmap src(4, 2, PixelFormat::Bit32);
    // The second row swaps each pair of the first, so a block holds two pixels of each of its
    // colours. The greys average to (10 + 30 + 30 + 10) / 4 = 20, a value no source pixel has, so
    // a copy that picked single pixels would fail.
    const TColor colors[2][4] = {
        {RGB(10, 10, 10), RGB(30, 30, 30), RGB(255, 0, 0), RGB(0, 0, 255)},
        {RGB(30, 30, 30), RGB(10, 10, 10), RGB(0, 0, 255), RGB(255, 0, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel(x, y, colors[y][x]);
    const Bitmap copy = DisplayCopy(src, {2, 1});
    ASSERT_EQ(copy.Width(), 2);
    ASSERT_EQ(copy.Height(), 1);
    EXPECT_EQ(copy.Format(), PixelFormat::Bit24);
    EXPECT_EQ(copy.Pixel(0, 0), RGB(20, 20, 20));
    EXPECT_EQ(copy.Pixel(1, 0), RGB(128, 0, 128)); // 127.5 rounds up
    // At its own size the copy is the picture, whatever its format.
    Bitmap indexed(3, 2, PixelFormat::Bit8);
    indexed.SetPixel(2, 1, RGB(255, 0, 0));
    // The copy is compared with what the 8-bit bitmap gives back, not with the red that was set,
    // so the check holds whatever colour that format stores.
    const Bitmap same = DisplayCopy(indexed, {3, 2});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(same.Pixel(x, y), indexed.Pixel(x, y));
    // An empty source gives an empty copy even though one pixel was asked for.
    EXPECT_TRUE(DisplayCopy(Bitmap(0, 0), {1, 1}).Empty());
}

class JPEGTrialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/rasto-trial-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }

    // A file that cannot be opened reads as no bytes, which then differs from the expected
    // content.
    static std::vector<std::uint8_t> Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The colour follows from the position, so a misplaced pixel shows. Channels wrap at 256: the
    // pixel (300, 10) is red 44, green 10, blue 54.
    static Bitmap Picture(int w, int h) {
        Bitmap bmp(w, h, PixelFormat::Bit24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, RGB(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
        return bmp;
    }

    fs::path Folder;
};

TEST_F(JPEGTrialTest, WritesBothFilesAndMeasuresThem) {
    const Bitmap picture = Picture(400, 300);
    TCompress comp;
    comp.CompressionQuality = 70;
    comp.Progressive = true;
    const auto jpg = Folder / "test.jpg", bmp = Folder / "test1.bmp";
    const JPEGTrialResult r = RunJPEGTrial(picture, comp, jpg.string(), bmp.string(), 181, 113);
    EXPECT_EQ(r.Jpeg, Bytes(jpg));
    EXPECT_EQ(r.JpgSize, fs::file_size(jpg));
    EXPECT_EQ(r.BmpSize, fs::file_size(bmp));
    EXPECT_EQ(Bytes(bmp), picture.SaveToStream());
    EXPECT_EQ(test::QualityOf(r.Jpeg), 70);
    const auto markers = test::ReadJpegMarkers(r.Jpeg);
    // 0xC2 is the JPEG marker for a progressive frame; a baseline one has 0xC0.
    EXPECT_EQ(markers.FrameMarker, 0xC2);
    EXPECT_EQ(markers.Width, 400);
    // The preview: decoded at 1/2 (200 x 150), shrunk to the box.
    EXPECT_EQ(r.Preview.Width(), 151);
    EXPECT_EQ(r.Preview.Height(), 113);
    // Close to the picture it stands for (lossy, so within a margin).
    const TColor p = r.Preview.Pixel(75, 56), q = picture.Pixel(200, 150);
    // Pixel (75, 56) is the middle of the 151 x 113 preview and stands for (200, 150) in the
    // picture. Red is 200 and green 150 there, well away from the wrap at 256, where neighbouring
    // values jump and averaging would spoil the comparison.
    EXPECT_NEAR(int(GetRValue(p)), int(GetRValue(q)), 12);
    EXPECT_NEAR(int(GetGValue(p)), int(GetGValue(q)), 12);
}

// On a screen of 256 colours or fewer the preview is quantised, as an opened JPEG is there.
TEST_F(JPEGTrialTest, PreviewDecodesForTheScreen) {
    const Bitmap picture = Picture(64, 64); // 4096 colours; shown at its own size
    TCompress comp;
    comp.CompressionQuality = 90;
    // Runs a whole trial at the given colour depth and counts the distinct colours of its preview.
    // The box is larger than the picture, so no shrinking blends colours. The second run writes
    // over the files of the first.
    auto colours = [&](int depth) {
        DisplayFacts display;
        display.ColorDepth = depth;
        const JPEGTrialResult r = RunJPEGTrial(picture, comp, (Folder / "test.jpg").string(),
                                               (Folder / "test1.bmp").string(), 100, 100, display);
        std::set<TColor> seen;
        for (int y = 0; y < r.Preview.Height(); ++y)
            for (int x = 0; x < r.Preview.Width(); ++x) seen.insert(r.Preview.Pixel(x, y));
        return seen.size();
    };
    // The two checks belong together: passing 236 at 32 bits shows that the picture has colours
    // enough for the 8-bit limit to mean something.
    EXPECT_LE(colours(8), 236u);
    EXPECT_GT(colours(32), 236u);
}

TEST_F(JPEGTrialTest, AFolderThatCannotBeWrittenFailsBeforeAnyFileIsMade) {
    const Bitmap picture = Picture(16, 16);
    TCompress comp;
    comp.CompressionQuality = 90;
    // Only the JPEG's folder is missing; the BMP path could be written. A trial that wrote the BMP
    // before finding the fault would leave it in Folder, and the last check would see it.
    const auto missing = Folder / "missing";
    EXPECT_THROW(RunJPEGTrial(picture, comp, (missing / "test.jpg").string(),
                              (Folder / "test1.bmp").string(), 100, 100),
                 Error);
    EXPECT_TRUE(fs::is_empty(Folder));
}

} // namespace
} // namespace rasto
