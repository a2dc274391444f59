// The tools on a picture, through the dispatch and a recording host.
#include "ToolHostStub.h"

#include "effects/VexBitmapEffects.h"
#include "raster/Canvas.h"
#include "raster/Numeric.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace rasto;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// The pixels where two pictures of one size differ.
PixelSet Changed(const Bitmap& a, const Bitmap& b) {
    // Takes its bounds from the first picture and does not compare sizes, so both must be equally
    // large. A set makes the result independent of the order in which pixels were drawn.
    PixelSet out;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) out.insert({x, y});
    return out;
}

StubHost WhiteHost(int w = 60, int h = 40) {
    // Nothing is filled here: the tests count on a new bitmap being white.
    Bitmap bmp(w, h);
    return StubHost(std::move(bmp));
}

} // namespace

// ---- the image point --------------------------------------------------------------------------

TEST(ImagePointTest, DividesByTheZoomAndRoundsHalvesToEven) {
    struct Case {
        int X;
        double Zoom;
        int Expected;
    };
    // Exact halves go to the even neighbour: 3 / 2 = 1.5 and 5 / 2 = 2.5 both give 2, 7 / 2 = 3.5
    // gives 4, and 1 / 2 gives 0. Negative points, which a drag past the edge produces, follow the
    // same rule: -1.5 gives -2.
    const Case cases[] = {
        {3, 2.0, 2}, {4, 2.0, 2}, {5, 2.0, 2}, {7, 2.0, 4}, {1, 2.0, 0},      {-3, 2.0, -2},
        {9, 1.0, 9}, {3, 0.5, 6}, {5, 1.5, 3}, {3, 1.5, 2}, {1000, 8.0, 125}, {-1, 1.0, -1},
    };
    for (const Case& c : cases) {
        // Each value is tried on both axes with the other at 0, so swapped coordinates would show.
        EXPECT_EQ(ImagePoint(c.X, 0, c.Zoom).X, c.Expected) << c.X << " at " << c.Zoom;
        EXPECT_EQ(ImagePoint(0, c.X, c.Zoom).Y, c.Expected) << c.X << " at " << c.Zoom;
    }
}

// ---- press rules ------------------------------------------------------------------------------

TEST(ToolPressTest, ArrowMagnifierAndPickerTakeNoSnapshot) {
    for (ToolId tool : {ToolId::tlArrow, ToolId::tlZoom, ToolId::tlPicker}) {
        StubHost host = WhiteHost();
        const Bitmap before = host.Pic;
        for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
            host.Drag(tool, {{5, 5}}, b);
        // The host is shared by the three buttons, so a snapshot taken for one of them is enough
        // to fail.
        EXPECT_EQ(host.Snapshots, 0) << int(tool);
        EXPECT_FALSE(host.Modified) << int(tool);
        EXPECT_TRUE(SamePicture(host.Pic, before)) << int(tool);
    }
}

TEST(ToolPressTest, EveryOtherToolTakesTheSnapshotBeforeActing) {
    for (const ToolInfo& t : Tools()) {
        if (t.Id == ToolId::tlArrow || t.Id == ToolId::tlZoom || t.Id == ToolId::tlPicker) continue;
        StubHost host = WhiteHost();
        // The ball tools and the airbrush take their size from the slider, so it must be set for
        // them to have something to draw.
        host.Slider = 5;
        const Bitmap before = host.Pic;
        host.Drag(t.Id, {{5, 5}, {20, 15}});
        EXPECT_EQ(host.Snapshots, 1) << t.Button;
        EXPECT_TRUE(host.Modified) << t.Button;
        // Compares the undo picture and not the current one: a snapshot taken after the press had
        // drawn would already hold the first mark. It also works for the crop, which changes the
        // picture's size.
        EXPECT_TRUE(SamePicture(host.Undo, before)) << t.Button;
    }
}

TEST(ToolPressTest, MoveShowsThePointAndDragStateFollowsPressAndRelease) {
    StubHost host = WhiteHost();
    ToolMove(ToolId::tlArrow, host.State, host, {-4, 70});
    // The point is shown as it is, even outside the 60 x 40 picture and with no button down.
    EXPECT_EQ(host.Panels[1], "-4 x 70");
    ToolPress(ToolId::tlBrush, host.State, host, {3, 4}, MouseButton::Right);
    EXPECT_TRUE(host.State.IsDrawing);
    EXPECT_EQ(host.State.StrokeButton, 1);
    EXPECT_EQ(host.Panels[1], "3 x 4"); // the first move
    ToolRelease(ToolId::tlBrush, host.State, host, {3, 4}, MouseButton::Right);
    EXPECT_FALSE(host.State.IsDrawing);
    // 2 is neither the left button (0) nor the right one (1), so nothing of the finished stroke's
    // button stays behind.
    EXPECT_EQ(host.State.StrokeButton, 2);
}

TEST(ToolPressTest, ASecondButtonDuringADragIsLeftOut) {
    StubHost host = WhiteHost();
    ToolPress(ToolId::tlRectangle, host.State, host, {10, 10}, MouseButton::Left);
    ToolMove(ToolId::tlRectangle, host.State, host, {30, 20});
    // The stray press must not take a second snapshot or move the start corner, and its release
    // must not end the drag. The left button then carries on from 10, 10 to 40, 30.
    ToolPress(ToolId::tlRectangle, host.State, host, {30, 20}, MouseButton::Right);
    ToolRelease(ToolId::tlRectangle, host.State, host, {30, 20}, MouseButton::Right);
    EXPECT_EQ(host.Snapshots, 1);
    EXPECT_TRUE(host.State.IsDrawing);
    ToolMove(ToolId::tlRectangle, host.State, host, {40, 30});
    ToolRelease(ToolId::tlRectangle, host.State, host, {40, 30}, MouseButton::Left);
    EXPECT_FALSE(host.State.IsDrawing);
    // One clean rectangle: the band left nothing behind.
    Bitmap expected(60, 40);
    // The expected picture is drawn straight onto a fresh bitmap, so a leftover of the band at 30,
    // 20 or a shape drawn at the stray release shows as a difference.
    Canvas(expected).Rectangle(10, 10, 40, 30);
    EXPECT_TRUE(Changed(host.Pic, expected).empty());
}

// ---- freehand tools ---------------------------------------------------------------------------

TEST(FreehandTest, PencilClickSetsThePixelUnderThePointerPerButton) {
    struct Case {
        MouseButton Button;
        bool Sets;
        TColor Color;
    };
    // The left button uses the pen colour and the right one the brush colour. The colour in the
    // middle row is not looked at, because Sets is false.
    const Case cases[] = {{MouseButton::Left, true, clRed},
                          {MouseButton::Right, true, clBlue},
                          {MouseButton::Middle, false, 0}};
    for (const Case& c : cases) {
        for (PixelFormat f : {PixelFormat::Device, PixelFormat::Bit4, PixelFormat::Bit24}) {
            Bitmap bmp(20, 20, f);
            FillBitmap(bmp, clWhite);
            // The host works on a copy; bmp stays as the picture before the click.
            StubHost host(bmp);
            host.Pic.State().Pen.Color = clRed;
            host.Pic.State().Brush.Color = clBlue;
            host.Drag(ToolId::tlPencil, {{7, 9}}, c.Button);
            const PixelSet changed = Changed(host.Pic, bmp);
            if (c.Sets) {
                EXPECT_EQ(changed, (PixelSet{{7, 9}})) << FormatName(f);
                EXPECT_EQ(host.Pic.Pixel(7, 9), c.Color) << FormatName(f);
            } else {
                EXPECT_TRUE(changed.empty()) << FormatName(f);
            }
            // Counts for the middle button too: the snapshot is taken at the press, whether or not
            // the tool then draws.
            EXPECT_EQ(host.Snapshots, 1);
        }
    }
}

TEST(FreehandTest, BrushWithTheRightButtonPaintsInTheBrushColourAndKeepsThePen) {
    StubHost host = WhiteHost();
    host.Pic.State().Pen.Color = clRed;
    host.Pic.State().Brush.Color = clGreen;
    host.Pic.State().Pen.Width = 5;
    // A pen 5 wide on row 10 covers rows 8 to 12, so row 12 is painted and row 13 is not. Column
    // 25 lies well away from the rounded ends.
    host.Drag(ToolId::tlBrush, {{10, 10}, {40, 10}}, MouseButton::Right);
    EXPECT_EQ(host.Pic.Pixel(25, 10), clGreen);
    EXPECT_EQ(host.Pic.Pixel(25, 12), clGreen); // 5 wide
    EXPECT_EQ(host.Pic.Pixel(25, 13), clWhite);
    // The right button borrows the brush colour for the stroke; the document's pen must come out
    // unchanged.
    EXPECT_EQ(host.Pic.State().Pen.Color, clRed);
    EXPECT_EQ(host.Pic.State().PenPos, (Point{40, 10}));
}

TEST(FreehandTest, MiddleButtonBrushTakesTheSnapshotButDrawsNothing) {
    StubHost host = WhiteHost();
    // A wide pen, so that even a single stray dot would be noticed.
    host.Pic.State().Pen.Width = 10;
    const Bitmap before = host.Pic;
    host.Drag(ToolId::tlBrush, {{10, 10}, {30, 20}, {50, 30}}, MouseButton::Middle);
    EXPECT_EQ(host.Snapshots, 1);
    EXPECT_TRUE(host.Modified);
    EXPECT_TRUE(SamePicture(host.Pic, before));
}

TEST(FreehandTest, BrushPressMakesStylesSolidAndMovesThePen) {
    StubHost host = WhiteHost();
    host.Pic.State().Pen.Style = PenStyle::Dot;
    host.Pic.State().Brush.Style = BrushStyle::Clear;
    // A press without move or release: the styles have to change at once, before the first line is
    // drawn.
    ToolPress(ToolId::tlBrush, host.State, host, {12, 13}, MouseButton::Left);
    EXPECT_EQ(host.Pic.State().Pen.Style, PenStyle::Solid);
    EXPECT_EQ(host.Pic.State().Brush.Style, BrushStyle::Solid);
    EXPECT_EQ(host.Pic.State().PenPos, (Point{12, 13}));
}

TEST(FreehandTest, EraserErasesWithAnyButtonAndEndsWithThePenSwatch) {
    for (MouseButton b : {MouseButton::Left, MouseButton::Middle, MouseButton::Right}) {
        Bitmap black(60, 40);
        FillBitmap(black, clBlack);
        StubHost host(black);
        // The swatches differ from the document's own pen, which is blue. Erasing must use the
        // brush swatch, and the pen must end as the pen swatch and not go back to blue.
        host.Pen = clRed;
        host.Brush = clYellow;
        host.Pic.State().Pen.Width = 6;
        host.Pic.State().Pen.Color = clBlue;
        host.Drag(ToolId::tlEraser, {{10, 20}, {50, 20}}, b);
        EXPECT_EQ(host.Pic.Pixel(30, 20), clYellow) << int(b);
        // A stroke 6 wide on row 20 reaches about 3 rows down, so row 25 keeps its black.
        EXPECT_EQ(host.Pic.Pixel(30, 25), clBlack) << int(b);
        EXPECT_EQ(host.Pic.State().Pen.Color, clRed) << int(b);
    }
}

class SprayTest : public ::testing::TestWithParam<int> {};

// The pixels one move sprays: the ones a copy of the generator, drawn in the same order, puts
// around the point.
TEST_P(SprayTest, OneMoveSetsTheRuledPixelsAroundThePoint) {
    const int size = GetParam();
    StubHost host = WhiteHost(80, 80);
    host.Slider = size;
    host.Pic.State().Pen.Color = clBlack;
    ToolPress(ToolId::tlAirbrush, host.State, host, {40, 40}, MouseButton::Left);
    host.Pic = Bitmap(80, 80); // what the press sprayed goes; the drag goes on
    const Bitmap before = host.Pic;
    // Copied after the press and before the move. The press has already drawn numbers, so a copy
    // taken earlier would predict other pixels.
    RandomGenerator copy = ProgramRandom();
    // Integer division: sizes 1, 2, 3, 20 and 255 give n = 0, 1, 1, 10 and 127.
    const auto n = static_cast<std::uint32_t>(size / 2);
    PixelSet expected;
    // Runs n + 1 times, so size 1 still sprays once. Size 20 makes 11 rounds, 22 draws and at most
    // 44 pixels.
    for (std::uint32_t i = 0; i <= n; ++i) {
        // The vertical offset is drawn before the horizontal one. Swapping the two would use the
        // same numbers but mirror the pattern across the diagonal.
        const int v = static_cast<int>(copy.Next(n)), h = static_cast<int>(copy.Next(n));
        // One pair of offsets gives four mirrored points. They fall together when an offset is 0,
        // which is why the later check on the count is an upper bound.
        for (std::pair<int, int> p :
             {std::pair{41 + h, 41 + v}, {41 - h, 41 - v}, {41 - h, 41 + v}, {41 + h, 41 - v}})
            if (p.first >= 0 && p.first < 80 && p.second >= 0 && p.second < 80) expected.insert(p);
    }
    ToolMove(ToolId::tlAirbrush, host.State, host, {41, 41});
    const PixelSet changed = Changed(host.Pic, before);
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(ProgramRandom().Seed, copy.Seed); // 2 (n + 1) draws, no more
    EXPECT_LE(changed.size(), 4u * (n + 1));
    // Offsets run from 0 to n - 1. For n = 0 that would be -1, so the case is set apart.
    const int reach = n == 0 ? 0 : static_cast<int>(n) - 1;
    for (auto [x, y] : changed) {
        EXPECT_LE(std::abs(x - 41), reach);
        EXPECT_LE(std::abs(y - 41), reach);
    }
    // With n at 0 or 1 each offset is 0, so all rounds hit the same pixel.
    if (size <= 3) {
        EXPECT_EQ(changed, (PixelSet{{41, 41}}));
    }
    if (size == 20) {
        EXPECT_LE(changed.size(), 44u);
        // More than 4 pixels means that more than one round left its own marks.
        EXPECT_GT(changed.size(), 4u);
    }
    // The middle button sprays nothing and draws no number.
    ToolRelease(ToolId::tlAirbrush, host.State, host, {41, 41}, MouseButton::Left);
    StubHost middle = WhiteHost(80, 80);
    middle.Slider = size;
    // Read after the left-button stroke has ended, so what is compared is the middle-button drag
    // alone.
    const std::uint32_t seed = ProgramRandom().Seed;
    middle.Drag(ToolId::tlAirbrush, {{40, 40}, {41, 41}}, MouseButton::Middle);
    EXPECT_EQ(ProgramRandom().Seed, seed);
    EXPECT_TRUE(SamePicture(middle.Pic, Bitmap(80, 80)));
}

// Size 1 is the n = 0 case, 2 and 3 share n = 1, and 255 reaches up to 126 pixels, past the edges
// of the 80 x 80 picture.
INSTANTIATE_TEST_SUITE_P(Sizes, SprayTest, ::testing::Values(1, 2, 3, 20, 255));

// ---- balls ------------------------------------------------------------------------------------

namespace {

// The ball move as told: a default-format copy of the whole picture, the ball, drawn back.
void WholePictureBall(Bitmap& picture, ToolId tool, Point at, int size, int button, TColor pen,
                      TColor brush) {
    // The copy has the default format, so drawing there and back makes the same colour conversions
    // in each format that the tool has to reproduce.
    Bitmap temp(picture.Width(), picture.Height());
    Canvas(temp).Draw(0, 0, picture);
    const auto s = static_cast<std::uint8_t>(size);
    // Button 2 draws no ball, yet the copy is still drawn back below, so a move with the middle
    // button goes through the same conversion.
    if (button < 2) {
        if (tool == ToolId::tlBallGrey)
            button == 0 ? GreyBallDarkRim(at.X, at.Y, temp, s)
                        : GreyBallLightRim(at.X, at.Y, temp, s);
        else if (button == 0)
            ColourBall(at.X, at.Y, temp, s, brush, pen);
        else
            ColourBall(at.X, at.Y, temp, s, pen, brush);
    }
    Canvas(picture).Draw(0, 0, temp);
}

} // namespace

TEST(BallToolTest, RegionWorkGivesTheWholePictureRoundTripInEveryFormat) {
    // Besides points inside the 70 x 130 picture there are balls cut by the top-left corner, the
    // left edge and the right edge, and one at 200, 200 that misses it completely. The region a
    // tool works on must be clipped correctly in each case.
    const Point path[] = {{30, 20}, {33, 22}, {2, 1}, {-5, 30}, {65, 45}, {200, 200}, {31, 39}};
    for (PixelFormat f : kEveryFormat)
        for (ToolId tool : {ToolId::tlBallGrey, ToolId::tlBallColour})
            for (int button : {0, 1, 2}) {
                SCOPED_TRACE(std::string(FormatName(f)) + " tool " + std::to_string(int(tool)) +
                             " button " + std::to_string(button));
                // 130 rows: the round trip's strips end part-way through the picture.
                StubHost host(Busy(70, 130, f));
                host.Slider = 9;
                host.Pen = clRed;
                // A colour that the smaller formats cannot hold exactly, so their rounding is
                // compared as well.
                host.Brush = RGB(10, 200, 90);
                Bitmap reference = host.Pic;
                const auto mb = static_cast<MouseButton>(button);
                ToolPress(tool, host.State, host, path[0], mb);
                WholePictureBall(reference, tool, path[0], 9, button, host.Pen, host.Brush);
                // The press is checked by itself. After that both pictures collect the same balls,
                // and ASSERT stops at the first step where they part, since later differences
                // would just follow from it.
                ASSERT_TRUE(SamePicture(host.Pic, reference));
                for (const Point& p : path) {
                    ToolMove(tool, host.State, host, p);
                    WholePictureBall(reference, tool, p, 9, button, host.Pen, host.Brush);
                    ASSERT_TRUE(SamePicture(host.Pic, reference)) << p.X << "," << p.Y;
                }
                ToolRelease(tool, host.State, host, path[0], mb);
            }
}

TEST(BallToolTest, LeftButtonRimIsThePenSwatchAndRightSwapsThem) {
    for (MouseButton b : {MouseButton::Left, MouseButton::Right}) {
        StubHost host = WhiteHost(80, 80);
        host.Slider = 12;
        host.Pen = clBlue;
        host.Brush = clRed;
        host.Drag(ToolId::tlBallColour, {{40, 40}}, b);
        const bool left = b == MouseButton::Left;
        // The slider is the radius: 40 - 12 = 28 is the leftmost column of the ball, on the rim,
        // while column 39 lies next to the centre.
        EXPECT_EQ(host.Pic.Pixel(40 - 12, 40), left ? clBlue : clRed);
        EXPECT_EQ(host.Pic.Pixel(40 - 1, 40), left ? clRed : clBlue);
    }
}

// ---- shapes and the rubber band ---------------------------------------------------------------

TEST(ShapeToolTest, RectangleDragShowsTheBandAndLeavesTheOutline) {
    for (bool reverse : {false, true}) {
        StubHost host = WhiteHost();
        const Point a{10, 10}, b{50, 30};
        // Dragging from the lower right to the upper left must give the same shape, so the
        // expected pixels below do not depend on the direction.
        const Point from = reverse ? b : a, to = reverse ? a : b;
        ToolPress(ToolId::tlRectangle, host.State, host, from, MouseButton::Left);
        // The press already writes the panel text, with 0, 0 as the end until a move supplies one.
        EXPECT_EQ(host.Panels[3], reverse ? "(50, 30) -> (0, 0)" : "(10, 10) -> (0, 0)");
        ToolMove(ToolId::tlRectangle, host.State, host, {30, 20});
        ToolMove(ToolId::tlRectangle, host.State, host, to);
        // The panel keeps the direction of the drag; the corners are not sorted for display.
        EXPECT_EQ(host.Panels[3], reverse ? "(50, 30) -> (10, 10)" : "(10, 10) -> (50, 30)");
        // The band in not-xor with the black pen: the white pixels under it turn black.
        EXPECT_EQ(host.Pic.Pixel(10, 10), clBlack);
        EXPECT_EQ(host.Pic.Pixel(30, 20), clWhite); // the first band is gone
        host.Pic.State().Pen.Color = clGreen;       // the swatch, not the document, draws the shape
        ToolRelease(ToolId::tlRectangle, host.State, host, to, MouseButton::Left);
        EXPECT_EQ(host.Panels[3], "");
        // The right and bottom bounds are exclusive: a drag from 10, 10 to 50, 30 draws columns 10
        // to 49 and rows 10 to 29.
        PixelSet expected;
        for (int x = 10; x <= 49; ++x) expected.insert({{x, 10}, {x, 29}});
        for (int y = 10; y <= 29; ++y) expected.insert({{10, y}, {49, y}});
        EXPECT_EQ(Changed(host.Pic, Bitmap(60, 40)), expected) << reverse;
        EXPECT_EQ(host.Pic.Pixel(49, 29), clBlack);
        // The saved picture behind the band must be released with the button, or a later drag
        // could restore stale pixels.
        EXPECT_FALSE(host.State.RubberBandBackup.Made());
    }
}

TEST(ShapeToolTest, FinalShapeTakesSwatchesStylesWidthOneAndCopyMode) {
    struct Case {
        const char* Name;
        // nullopt stands for a list with no item chosen; the styles set at the press then stay, a
        // solid pen and a clear brush.
        std::optional<PenStyle> Pen;
        std::optional<BrushStyle> Brush;
        TColor Edge, Inside;
    };
    // With a clear pen the fill reaches the outermost pixels, so Edge is blue in the second row.
    const Case cases[] = {
        {"solid outline, no fill", PenStyle::Solid, BrushStyle::Clear, clRed, clWhite},
        {"fill without outline", PenStyle::Clear, BrushStyle::Solid, clBlue, clBlue},
        {"nothing visible", PenStyle::Clear, BrushStyle::Clear, clWhite, clWhite},
        {"no item chosen: as the press set it", std::nullopt, std::nullopt, clRed, clWhite},
        {"outline and fill", PenStyle::InsideFrame, BrushStyle::Solid, clRed, clBlue},
    };
    for (const Case& c : cases) {
        StubHost host = WhiteHost();
        host.Pen = clRed;
        host.Brush = clBlue;
        // The shape must ignore this width. A 9-wide outline at column 10 would also cover columns
        // 9 and 11, which are checked below.
        host.Pic.State().Pen.Width = 9;
        host.ShapePen = c.Pen;
        host.ShapeBrush = c.Brush;
        host.Drag(ToolId::tlRectangle, {{10, 10}, {50, 30}});
        EXPECT_EQ(host.Pic.Pixel(10, 20), c.Edge) << c.Name;
        EXPECT_EQ(host.Pic.Pixel(11, 20), c.Inside) << c.Name;
        EXPECT_EQ(host.Pic.Pixel(30, 20), c.Inside) << c.Name;
        EXPECT_EQ(host.Pic.Pixel(9, 20), clWhite) << c.Name;
        EXPECT_EQ(host.Pic.State().Pen.Width, 1);
        // The band draws in not-xor; if that mode stayed on, the next stroke would invert pixels
        // where it should paint.
        EXPECT_EQ(host.Pic.State().Pen.Mode, PenMode::Copy);
        EXPECT_EQ(host.Snapshots, 1);
    }
}

TEST(ShapeToolTest, BandWithAWhitePenIsInvisibleYetTheShapeIsDrawn) {
    StubHost host = WhiteHost();
    // Not-xor with white changes nothing: NOT (255 XOR d) is d for each channel. The release draws
    // with the pen swatch in copy mode, so the ellipse appears all the same.
    host.Pic.State().Pen.Color = clWhite;
    ToolPress(ToolId::tlEllipse, host.State, host, {5, 5}, MouseButton::Left);
    ToolMove(ToolId::tlEllipse, host.State, host, {45, 35});
    EXPECT_TRUE(SamePicture(host.Pic, Bitmap(60, 40)));
    ToolRelease(ToolId::tlEllipse, host.State, host, {45, 35}, MouseButton::Left);
    Bitmap expected(60, 40);
    // The drawing state belongs to the bitmap, so the clear brush set through this Canvas also
    // applies to the next one.
    Canvas(expected).Brush().Style = BrushStyle::Clear;
    Canvas(expected).Ellipse(5, 5, 45, 35);
    EXPECT_TRUE(SamePicture(host.Pic, expected));
}

TEST(ShapeToolTest, AClickWithoutAMoveDrawsAndKeepsNothing) {
    for (ToolId tool : {ToolId::tlRectangle, ToolId::tlEllipse, ToolId::tlCrop}) {
        StubHost host(Busy(40, 30, PixelFormat::Bit24));
        const Bitmap before = host.Pic;
        // If the click below reused the 20, 20 left over from this drag, it would draw or crop
        // from 5, 5 to there.
        host.Drag(tool, {{10, 10}, {20, 20}}); // an earlier drag leaves its end corner
        // The first drag drew a shape or cropped, so the picture is put back before the click is
        // judged.
        host.Pic = before;
        host.Drag(tool, {{5, 5}});
        EXPECT_TRUE(SamePicture(host.Pic, before)) << int(tool);
        EXPECT_EQ(host.Snapshots, 2);
        EXPECT_EQ(host.Panels[3], "");
    }
}

namespace {

// The band as told: the whole copy taken at the press drawn back, then the outline in not-xor.
void WholeBackupBand(Bitmap& picture, const Bitmap& backup, ToolId tool, const Rect& band) {
    // Restoring first wipes the previous band, so each step shows one band on the original pixels.
    // The pen colour is left to the caller.
    Canvas(picture).Draw(0, 0, backup);
    DrawState& st = picture.State();
    st.Brush.Style = BrushStyle::Clear;
    st.Pen.Mode = PenMode::NotXor;
    st.Pen.Width = 1;
    st.Pen.Style = tool == ToolId::tlCrop ? PenStyle::Dot : PenStyle::Solid;
    if (tool == ToolId::tlEllipse)
        Canvas(picture).Ellipse(band);
    else
        Canvas(picture).Rectangle(band);
}

} // namespace

TEST(ShapeToolTest, BandRestoreGivesTheWholeBackupRoundTripInEveryFormat) {
    // The points lie on all sides of the start at 20, 15, so the band flips over both axes, grows
    // and shrinks, and some corners fall outside the 64 x 48 picture. A restore that covers too
    // little leaves pieces of the previous, larger band.
    const Point path[] = {{30, 20}, {60, 50}, {2, 3}, {-20, -10}, {90, 3}, {12, 70}, {25, 26}};
    for (PixelFormat f : kEveryFormat)
        for (ToolId tool : {ToolId::tlEllipse, ToolId::tlRectangle, ToolId::tlCrop}) {
            SCOPED_TRACE(std::string(FormatName(f)) + " tool " + std::to_string(int(tool)));
            StubHost host(Busy(64, 48, f));
            host.Pic.State().Pen.Color = RGB(200, 30, 140);
            const Bitmap backup = host.Pic;
            Bitmap reference = host.Pic;
            // The state is assigned as well, so that both bands are drawn with the same pen
            // colour.
            reference.State() = host.Pic.State();
            ToolPress(tool, host.State, host, {20, 15}, MouseButton::Left);
            for (const Point& p : path) {
                ToolMove(tool, host.State, host, p);
                WholeBackupBand(reference, backup, tool, {20, 15, p.X, p.Y});
                ASSERT_TRUE(SamePicture(host.Pic, reference)) << p.X << "," << p.Y;
            }
            // The band is gone at the release (the crop then cuts, the shapes draw).
            host.ShapePen = PenStyle::Clear;
            // With pen and brush both clear the final shape draws nothing, so a difference from
            // the backup can come just from the band.
            host.ShapeBrush = BrushStyle::Clear;
            ToolRelease(tool, host.State, host, path[6], MouseButton::Left);
            // The crop has replaced the picture with a piece of it, so it cannot equal the backup.
            if (tool != ToolId::tlCrop) {
                EXPECT_TRUE(SamePicture(host.Pic, backup));
            }
        }
}

// ---- fill, picker, magnifier, crop ------------------------------------------------------------

TEST(FillToolTest, FillsInsideAnOutlineWithThePenColourForEveryButton) {
    for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        for (PixelFormat f : kEveryFormat) {
            Bitmap bmp(40, 30, f);
            FillBitmap(bmp, clWhite);
            Canvas(bmp).Pen().Color = clBlack;
            Canvas(bmp).Brush().Style = BrushStyle::Clear;
            // The outline runs over columns 5 to 24 and rows 5 to 19; 24, 19 is its last corner
            // and 6, 6 the first pixel inside.
            Canvas(bmp).Rectangle(5, 5, 25, 20);
            StubHost host(bmp);
            host.Pic.State().Pen.Color = clRed;
            host.Pic.State().Brush.Color = clBlue;
            host.Drag(ToolId::tlFill, {{10, 10}}, b);
            // Red as this format can hold it: the colour is turned into a pixel value and back,
            // since a small palette may have no pure red.
            const TColor red = bmp.ValueColor(bmp.PixelValue(clRed));
            EXPECT_EQ(host.Pic.Pixel(10, 10), red) << FormatName(f);
            EXPECT_EQ(host.Pic.Pixel(24, 19), bmp.Pixel(24, 19)) << FormatName(f); // the outline
            EXPECT_EQ(host.Pic.Pixel(6, 6), red) << FormatName(f);
            EXPECT_EQ(host.Pic.Pixel(30, 25), bmp.Pixel(30, 25)) << FormatName(f); // outside
            // The fill paints in the pen colour; the document's brush colour must still be the
            // blue it was set to.
            EXPECT_EQ(host.Pic.State().Brush.Color, clBlue);
        }
    }
}

TEST(FillToolTest, FillOnThePenColourChangesNothingButIsRecorded) {
    Bitmap red(20, 20);
    FillBitmap(red, clRed);
    StubHost host(red);
    host.Pic.State().Pen.Color = clRed;
    host.Drag(ToolId::tlFill, {{5, 5}});
    EXPECT_TRUE(SamePicture(host.Pic, red));
    // Snapshot and Modified follow from the press, not from whether pixels changed, so this fill
    // still makes an undo step.
    EXPECT_EQ(host.Snapshots, 1);
    EXPECT_TRUE(host.Modified);
}

TEST(PickerToolTest, ShowsTheColourAndSetsPenOrBrushSwatch) {
    Bitmap bmp(20, 20, PixelFormat::Bit8);
    FillBitmap(bmp, clWhite);
    bmp.SetPixel(4, 4, clRed);
    StubHost host(bmp);
    // A move shows the colour under the pointer without touching the swatches; those change with a
    // click.
    ToolMove(ToolId::tlPicker, host.State, host, {4, 4});
    EXPECT_EQ(host.Shown, clRed);
    host.Drag(ToolId::tlPicker, {{4, 4}}, MouseButton::Left);
    EXPECT_EQ(host.Pen, clRed);
    EXPECT_EQ(host.Brush, clWhite);
    host.Drag(ToolId::tlPicker, {{4, 4}}, MouseButton::Right);
    EXPECT_EQ(host.Brush, clRed);
    host.Drag(ToolId::tlPicker, {{5, 5}}, MouseButton::Middle);
    // The middle button reads the white pixel and shows it, but both swatches stay red.
    EXPECT_EQ(host.Shown, clWhite);
    EXPECT_EQ(host.Pen, clRed);
    EXPECT_EQ(host.Brush, clRed);
    // Outside the picture: white.
    ToolMove(ToolId::tlPicker, host.State, host, {-1, 3});
    EXPECT_EQ(host.Shown, clWhite);
}

TEST(MagnifierToolTest, StepsByHalvesBetweenHalfAndEight) {
    StubHost host = WhiteHost();
    std::vector<std::string> seen;
    // Click i leads to 1 + (i + 1) / 2: index 12 is 7,5 and index 13 reaches 8,0. The three clicks
    // after that must stay at the top.
    for (int i = 0; i < 17; ++i) {
        host.Drag(ToolId::tlZoom, {{1, 1}}, MouseButton::Left);
        seen.push_back(host.Zoom);
    }
    EXPECT_EQ(seen[0], "1,5");
    EXPECT_EQ(seen[12], "7,5");
    EXPECT_EQ(seen[13], "8,0");
    EXPECT_EQ(seen[16], "8,0");
    host.Zoom = "1,0";
    host.Drag(ToolId::tlZoom, {{1, 1}}, MouseButton::Right);
    EXPECT_EQ(host.Zoom, "0,5");
    // The middle button has no effect, and the right button after it finds the zoom already at the
    // lower limit.
    host.Drag(ToolId::tlZoom, {{1, 1}}, MouseButton::Middle);
    host.Drag(ToolId::tlZoom, {{1, 1}}, MouseButton::Right);
    EXPECT_EQ(host.Zoom, "0,5");
    EXPECT_EQ(host.Snapshots, 0);
}

TEST(CropToolTest, KeepsWhatTheDottedBandCovered) {
    for (PixelFormat f : kEveryFormat) {
        StubHost host(Busy(60, 40, f));
        const Bitmap before = host.Pic;
        // Dragged backwards, from 40, 30 to 10, 10, so the corners must be sorted: 30 columns and
        // 20 rows from 10, 10 on. The stop at 20, 20 draws a band that has to be gone before the
        // cut.
        host.Drag(ToolId::tlCrop, {{40, 30}, {20, 20}, {10, 10}});
        ASSERT_EQ(host.Pic.Width(), 30) << FormatName(f);
        ASSERT_EQ(host.Pic.Height(), 20) << FormatName(f);
        EXPECT_EQ(host.Pic.Format(), f);
        // The host is told of the new size once per crop.
        EXPECT_EQ(host.Resized, 1);
        // New pixel x, y is old pixel x + 10, y + 10. Dots of the band left along the edge would
        // show up here as inverted pixels.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(host.Pic.Pixel(x, y), before.Pixel(x + 10, y + 10))
                    << FormatName(f) << " " << x << "," << y;
        EXPECT_EQ(host.Pic.State().Pen.Mode, PenMode::Copy);
    }
}

TEST(CropToolTest, BeyondThePictureKeepsWhiteAndAStraightDragLeavesNoColumns) {
    StubHost host(Busy(20, 20, PixelFormat::Bit24));
    const Bitmap before = host.Pic;
    // The band is 10 x 15, but the picture ends at column and row 19. New pixel 6, 6 would come
    // from 21, 21, which does not exist, so it is white.
    host.Drag(ToolId::tlCrop, {{15, 15}, {25, 30}});
    ASSERT_EQ(host.Pic.Width(), 10);
    EXPECT_EQ(host.Pic.Pixel(0, 0), before.Pixel(15, 15));
    EXPECT_EQ(host.Pic.Pixel(6, 6), clWhite);
    // Start and end share column 3, which gives a width of 0 while the height is still 8 - 1 = 7.
    // A picture without columns is a valid result here.
    host.Drag(ToolId::tlCrop, {{3, 1}, {3, 8}});
    EXPECT_EQ(host.Pic.Width(), 0);
    EXPECT_EQ(host.Pic.Height(), 7);
    // Every tool on the empty picture; a crop from it keeps white.
    for (const ToolInfo& t : Tools())
        if (t.Id != ToolId::tlCrop) host.Drag(t.Id, {{0, 0}, {3, 3}});
    EXPECT_EQ(host.Pic.Width(), 0);
    // All of the 3 x 3 area lies outside the empty picture, so the crop makes it usable again with
    // white pixels.
    host.Drag(ToolId::tlCrop, {{0, 0}, {3, 3}});
    ASSERT_EQ(host.Pic.Width(), 3);
    EXPECT_EQ(host.Pic.Pixel(2, 2), clWhite);
}
