// The three ball routines, pixel by pixel along the ball's middle row, where the leftmost pixel of
// disc n is column x - n - 1.
#include "effects/VexBitmapEffects.h"

#include <gtest/gtest.h>

using namespace rasto;

namespace {

// Centre of the balls. On the 60 x 60 bitmap the largest one here reaches from column 17 to 42, so
// no edge cuts it.
constexpr int kX = 30, kY = 30;

Bitmap White() {
    return Bitmap(60, 60);
}

// The checks are EXPECTs, so a coloured pixel is reported and the test goes on with its red value.
unsigned Grey(TColor c) {
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetRValue(c), GetBValue(c));
    return GetRValue(c);
}

} // namespace

TEST(BallsTest, DarkRimPaintsSizePlusOneDiscsFromBlackToWhite) {
    Bitmap bmp = White();
    GreyBallDarkRim(kX, kY, bmp, 12);
    for (int n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        // The division drops its fraction before the subtraction: n = 5 gives 1275 / 12 = 106, so
        // 149. The ends are 255 at n = 0 and 0 at n = 12.
        EXPECT_EQ(Grey(bmp.Pixel(kX - n - 1, kY)), 255u - (255u * n) / 12u);
        // Disc n ends at column x + n, one step nearer than on the left, so its width is even:
        // disc 0 covers columns 29 and 30.
        EXPECT_EQ(Grey(bmp.Pixel(kX + n, kY)), 255u - (255u * n) / 12u);
    }
    // The largest disc spans x - 13 to x + 13, the right corner excluded.
    EXPECT_EQ(bmp.Pixel(kX - 13, kY), clBlack);
    EXPECT_EQ(bmp.Pixel(kX + 12, kY - 1), clBlack);
    EXPECT_EQ(bmp.Pixel(kX - 14, kY), clWhite);
    EXPECT_EQ(bmp.Pixel(kX + 13, kY), clWhite);
    EXPECT_EQ(bmp.Pixel(kX, kY - 13), clBlack);
    EXPECT_EQ(bmp.Pixel(kX, kY + 13), clWhite);
    // The pen stays Clear after this routine, while the light-rim one leaves it Solid. Whatever is
    // drawn on the bitmap next meets that state.
    EXPECT_EQ(bmp.State().Pen.Style, PenStyle::Clear);
    EXPECT_EQ(bmp.State().Brush.Style, BrushStyle::Solid);
}

TEST(BallsTest, DarkRimOfSizeTwoHasThreeGreys) {
    Bitmap bmp = White();
    GreyBallDarkRim(kX, kY, bmp, 2);
    EXPECT_EQ(Grey(bmp.Pixel(kX - 3, kY)), 0u);
    // 255 * 1 / 2 is cut to 127, which leaves 128.
    EXPECT_EQ(Grey(bmp.Pixel(kX - 2, kY)), 128u);
    EXPECT_EQ(Grey(bmp.Pixel(kX - 1, kY)), 255u);
    EXPECT_EQ(bmp.Pixel(kX - 4, kY), clWhite);
}

TEST(BallsTest, LightRimReversesTheRampAndLeavesSolidStyles) {
    Bitmap bmp(60, 60, PixelFormat::Bit24);
    // The rim of this ball is white and would not show against a white ground, so the ground is
    // red.
    FillBitmap(bmp, clRed);
    GreyBallLightRim(kX, kY, bmp, 12);
    for (int n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Grey(bmp.Pixel(kX - n - 1, kY)), (255u * n) / 12u);
    }
    EXPECT_EQ(bmp.Pixel(kX - 14, kY), clRed);
    EXPECT_EQ(bmp.State().Pen.Style, PenStyle::Solid);
    EXPECT_EQ(bmp.State().Brush.Style, BrushStyle::Solid);
}

TEST(BallsTest, ColourBallRampsFromRimToCentre) {
    Bitmap bmp = White();
    ColourBall(kX, kY, bmp, 12, clRed, clBlue);
    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        // Here size 12 means 12 discs, not 13, so the ramp divides by 11. For n = 6, MulDiv gives
        // -139 and 139, hence RGB(116, 0, 139) at column x - 7.
        EXPECT_EQ(bmp.Pixel(kX - n - 1, kY), RGB(255 + MulDiv(n, -255, 11), 0, MulDiv(n, 255, 11)));
    }
    EXPECT_EQ(bmp.Pixel(kX - 12, kY), clBlue);
    EXPECT_EQ(bmp.Pixel(kX - 7, kY), RGB(116, 0, 139));
    EXPECT_EQ(bmp.Pixel(kX - 1, kY), clRed);
    EXPECT_EQ(bmp.Pixel(kX - 13, kY), clWhite);
    EXPECT_EQ(bmp.State().Pen.Style, PenStyle::Solid);
}

TEST(BallsTest, ColourBallOfSizeOneIsOneDiscOfTheCentreColour) {
    Bitmap bmp = White();
    ColourBall(kX, kY, bmp, 1, clLime, clBlue);
    for (int y = kY - 2; y <= kY + 1; ++y)
        for (int x = kX - 2; x <= kX + 1; ++x) {
            // The single disc spans x - 1 to x + 1 with the far edge excluded, which is a 2 x 2
            // square. The rim colour does not appear.
            const bool inside = x >= kX - 1 && x <= kX && y >= kY - 1 && y <= kY;
            EXPECT_EQ(bmp.Pixel(x, y), inside ? clLime : clWhite) << x << "," << y;
        }
}

TEST(BallsTest, SizesReadAsNegativeOrZeroPaintNothing) {
    // As signed bytes 128 is -128 and 200 is -56, so neither gives a disc to paint.
    for (std::uint8_t size : {std::uint8_t{0}, std::uint8_t{128}, std::uint8_t{200}}) {
        Bitmap bmp = White();
        ColourBall(kX, kY, bmp, size, clRed, clBlue);
        EXPECT_TRUE(SamePicture(bmp, White())) << int(size);
    }
    Bitmap grey = White();
    GreyBallDarkRim(kX, kY, grey, 0);
    GreyBallLightRim(kX, kY, grey, 0);
    EXPECT_TRUE(SamePicture(grey, White()));
    // 127 is the largest that paints: 127 discs, the outermost of half-width 127.
    Bitmap big(300, 300);
    ColourBall(150, 150, big, 127, clRed, clBlue);
    EXPECT_EQ(big.Pixel(150 - 127, 150), clBlue);
    EXPECT_EQ(big.Pixel(150 - 128, 150), clWhite);
}

TEST(BallsTest, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int A, B, C, Expected;
    };
    // The halves are the rows that matter: 3 * 1 / 2 = 1.5 gives 2 and 5 * -1 / 2 = -2.5 gives -3.
    // Others go to the nearest, as 7 / 3 = 2.33 to 2, and a negative divisor turns the sign.
    const Case cases[] = {
        {6, -255, 11, -139}, {6, 255, 11, 139},  {1, 1, 2, 1},       {-1, 1, 2, -1},
        {3, 1, 2, 2},        {5, -1, 2, -3},     {0, 5, 3, 0},       {7, 1, 3, 2},
        {1, 1, -2, -1},      {11, 255, 11, 255}, {1, -255, 11, -23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}
