// The palette picture: its colour at chosen pixels, and along whole columns.
#include "app/PalettePicture.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cmath>

using namespace rasto;

namespace {

// Holds the palette picture to a table of expected colours, then to rules for its size, columns
// and edges. Each table entry is read four ways: from the bitmap, from PaletteColor, from the Qt
// image and from PaletteColorAt, so a change to one must keep the others in step. The later tests
// need no table: they compare bitmap and image at every position and follow the hue down column
// 31.
struct PixelCase {
    const char* Name;
    int X, Y;
    TColor Expected;
};

// Row y has the hue y x 56 / 19 degrees; rows 19, 38 and 57 fall on whole degrees.
const PixelCase kPixels[] = {
    {"TopLeftBlack", 0, 0, RGB(0, 0, 0)},
    {"TopSaturatedRed", 31, 0, RGB(255, 0, 0)},
    {"TopRightWhite", 61, 0, RGB(255, 255, 255)},
    {"TopHalfDark", 15, 0, RGB(123, 0, 0)},              // 255 x 15 / 31 = 123.4
    {"TopHalfLightEvenHalf", 46, 0, RGB(255, 128, 128)}, // 127.5 rounds to 128
    {"TopFirstLightHalfDown", 32, 0, RGB(255, 8, 8)},    // 8.5 rounds to the even 8
    {"Row19Hue56", 31, 19, RGB(255, 238, 0)},
    {"Row38Hue112", 31, 38, RGB(34, 255, 0)},
    {"Row57Hue168", 31, 57, RGB(0, 255, 204)},
    {"Row57HalfDark", 15, 57, RGB(0, 123, 99)},      // 204 x 15 / 31 = 98.7
    {"BottomPinkishRed", 31, 114, RGB(255, 0, 102)}, // hue 336
    {"BottomLeftBlack", 0, 114, RGB(0, 0, 0)},
    {"BottomRightWhite", 61, 114, RGB(255, 255, 255)},
};

} // namespace

class PalettePixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PalettePixels, PictureAndImageHoldTheRulesColour) {
    const PixelCase& c = GetParam();
    // Static, so the picture is built once and only read by the cases after that.
    static const Bitmap bmp = MakePalettePicture();
    EXPECT_EQ(bmp.Pixel(c.X, c.Y), c.Expected);
    EXPECT_EQ(PaletteColor(c.X, c.Y), c.Expected);
    // The QRgb is unpacked and rebuilt with RGB so that it compares as a TColor; its alpha plays
    // no part.
    QRgb q = PalettePicture().pixel(c.X, c.Y);
    EXPECT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)), c.Expected);
    EXPECT_EQ(PaletteColorAt(QPoint(c.X, c.Y)), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PalettePixels, ::testing::ValuesIn(kPixels),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PalettePicture, IsSixtyTwoByOneHundredFifteenInTwentyFourBits) {
    Bitmap bmp = MakePalettePicture();
    EXPECT_EQ(bmp.Width(), 62);
    EXPECT_EQ(bmp.Height(), 115);
    EXPECT_EQ(bmp.Format(), PixelFormat::Bit24);
    EXPECT_EQ(PalettePicture().size(), QSize(62, 115));
    for (int y = 0; y < 115; ++y)
        for (int x = 0; x < 62; ++x) {
            QRgb q = PalettePicture().pixel(x, y);
            // ASSERT stops at the first difference instead of reporting up to 62 x 115 = 7130 of
            // them.
            ASSERT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)), bmp.Pixel(x, y)) << x << "," << y;
        }
}

TEST(PalettePicture, BlackAtTheLeftWhiteAtTheRightAndTheHueAdvancingDownward) {
    Bitmap bmp = MakePalettePicture();
    // Below any hue, so row 0 with hue 0 passes the strict comparison.
    double lastHue = -1;
    for (int y = 0; y < 115; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(bmp.Pixel(0, y), clBlack);
        EXPECT_EQ(bmp.Pixel(61, y), clWhite);
        TColor c = bmp.Pixel(31, y);
        QColor q(GetRValue(c), GetGValue(c), GetBValue(c));
        EXPECT_EQ(q.hsvSaturation(), 255);
        EXPECT_EQ(q.value(), 255);
        // Qt gives -1 as the hue of a grey, which max turns into 0.
        double hue = std::max(0.0, double(q.hsvHueF())) * 360.0;
        // 2.947 is 56 / 19 shortened; the tolerance of one degree also takes up the rounding to
        // 8-bit channels.
        EXPECT_NEAR(hue, y * 2.947, 1.0);
        EXPECT_GT(hue, lastHue);
        lastHue = hue;
        // Brightness grows along the row.
        for (int x = 1; x < 62; ++x) {
            TColor a = bmp.Pixel(x - 1, y), b = bmp.Pixel(x, y);
            // Equal sums pass: the row may pause but not darken. In row 0, x = 31 sums to 255 and
            // x = 32 to 271.
            EXPECT_GE(GetRValue(b) + GetGValue(b) + GetBValue(b),
                      GetRValue(a) + GetGValue(a) + GetBValue(a))
                << x;
        }
    }
}

TEST(PalettePicture, PositionsOutsideReadTheNearestEdge) {
    // Each coordinate is limited separately: (-5, 200) reads (0, 114) and (100, -3) reads (61, 0).
    EXPECT_EQ(PaletteColorAt(QPoint(-5, 200)), clBlack);
    EXPECT_EQ(PaletteColorAt(QPoint(100, -3)), clWhite);
    EXPECT_EQ(PaletteColorAt(QPoint(31, -1)), RGB(255, 0, 0));
}
