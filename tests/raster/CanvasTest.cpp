// The canvas drawn on tiny pictures and checked pixel by pixel against the expected grids, in every
// pixel format that holds the grid's colours.
#include "raster/Canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace rasto;

namespace {

// Grid codes: colours that every format but 1-bit holds exactly; 1-bit holds '.' and '#'.
struct Code {
    char C;
    TColor Color;
};
// One table serves both directions, ColorOf for building pictures and CodeOf for reading them
// back, and both take the first match. Codes and colours must each stay distinct, or a picture
// would not read back as it was drawn.
constexpr Code kCodes[] = {{'.', clWhite}, {'#', clBlack},  {'R', clRed},  {'B', clBlue},
                           {'G', clLime},  {'Y', clYellow}, {'A', clAqua}, {'F', clFuchsia}};

// An unknown code records a failure but doesn't stop the test; the pixel becomes white, so the
// rest of the picture is still drawn and compared.
TColor ColorOf(char c) {
    for (const Code& k : kCodes)
        if (k.C == c) return k.Color;
    ADD_FAILURE() << "no colour for code " << c;
    return clWhite;
}

// A pixel whose colour is not exactly one in the table reads as '?'. The expected grids hold no
// '?', so a colour that a format rounded, or a wrong mix, shows up as a mismatch rather than
// passing as its nearest neighbour.
char CodeOf(TColor color) {
    for (const Code& k : kCodes)
        if (k.Color == color) return k.C;
    return '?';
}

using Grid = std::vector<std::string>;

// Rows are the outer level, so a pixel is g[y][x], the reverse of the (x, y) order the bitmap
// calls take.
Grid Blank(int w, int h, char c = '.') {
    return Grid(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), c));
}

// The width is taken from the first row, so a grid needs at least one row, and no row may be
// shorter than the first. Pixels go in through SetPixel and not through a Canvas, so the starting
// picture doesn't depend on the drawing code being tested.
Bitmap FromGrid(const Grid& g, PixelFormat f) {
    Bitmap bmp(static_cast<int>(g[0].size()), static_cast<int>(g.size()), f);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) bmp.SetPixel(x, y, ColorOf(g[y][x]));
    return bmp;
}

// One string, a row a line, so that a failure shows the picture.
std::string Picture(const Bitmap& bmp) {
    // The leading line break puts the first row on a line of its own in a failure message. The
    // overload for grids must build exactly the same layout, since the two results are compared as
    // plain strings.
    std::string s = "\n";
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) s += CodeOf(bmp.Pixel(x, y));
        s += '\n';
    }
    return s;
}

// The expected side of the comparison: codes are copied as they stand, without a trip through
// colours, so a mistyped code in an expected grid fails the comparison instead of being turned
// into white.
std::string Picture(const Grid& g) {
    std::string s = "\n";
    for (const auto& row : g) s += row + '\n';
    return s;
}

// Tests that use more than black and white must leave out Bit1 themselves when they loop over this
// list, as CheckScene does.
constexpr PixelFormat kAllFormats[] = {PixelFormat::Device, PixelFormat::Bit1,  PixelFormat::Bit4,
                                       PixelFormat::Bit8,   PixelFormat::Bit15, PixelFormat::Bit16,
                                       PixelFormat::Bit24,  PixelFormat::Bit32};

// Tells whether a picture can be held by the 1-bit format. An empty grid counts as black and
// white.
bool BlackAndWhite(const Grid& g) {
    for (const auto& row : g)
        for (char c : row)
            if (c != '.' && c != '#') return false;
    return true;
}

// One row of a test table. Start and Expected must have the same size. Draw runs once for each
// format, every time on a new bitmap, so it must not carry anything over from one run to the next.
struct Scene {
    const char* Name;
    Grid Start;
    std::function<void(Canvas&)> Draw;
    Grid Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the scene's name for a failed
// parameter, where it would otherwise dump the bytes of the object.
void PrintTo(const Scene& s, std::ostream* os) {
    *os << s.Name;
}

// Draws the scene in every format that holds its colours.
void CheckScene(const Scene& s) {
    // Both pictures have to be looked at: a scene may start black and white and end with red in
    // it, as the dashed line with a red brush in its gaps does.
    bool bw = BlackAndWhite(s.Start) && BlackAndWhite(s.Expected);
    for (PixelFormat f : kAllFormats) {
        if (f == PixelFormat::Bit1 && !bw) continue;
        // The comparison below sees only text, so without this trace a failure would not say which
        // format it came from.
        SCOPED_TRACE(std::string("format ") + FormatName(f));
        // A new bitmap for each format also gives new drawing state: the pen position is read from
        // the bitmap's State() elsewhere in these tests, so reusing a bitmap would let one run
        // affect the next.
        Bitmap bmp = FromGrid(s.Start, f);
        Canvas c(bmp);
        s.Draw(c);
        // EXPECT and not ASSERT, so that one run reports each format that goes wrong.
        EXPECT_EQ(Picture(bmp), Picture(s.Expected));
    }
}

// The name becomes part of the test's name, so scene names must be unique within their table and
// made of letters, digits and underscores only.
std::string SceneName(const ::testing::TestParamInfo<Scene>& info) {
    return info.param.Name;
}

// --- lines --------------------------------------------------------------------------------------

auto Line(int x0, int y0, int x1, int y1, int width = 1, PenStyle style = PenStyle::Solid) {
    return [=](Canvas& c) {
        c.Pen().Width = width;
        c.Pen().Style = style;
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
    };
}

// A pen one pixel wide leaves out the end point: (1, 1) to (5, 1) sets columns 1 to 4. The dash
// patterns, read off the grids, are 3 on and 3 off for Dot, 18 and 6 for Dash, 9, 6, 3, 6 for
// DashDot and 9, 3, 3, 3, 3, 3 for DashDotDot; the last three repeat after 24 pixels. The extreme
// coordinates are there because INT_MAX - INT_MIN doesn't fit in an int.
const Scene kLines[] = {
    {"HorizontalEndPointUnset", Blank(7, 3), Line(1, 1, 5, 1), {".......", ".####..", "......."}},
    {"VerticalUpward", Blank(3, 6), Line(1, 5, 1, 1), {"...", "...", ".#.", ".#.", ".#.", ".#."}},
    {"Diagonal", Blank(5, 5), Line(0, 0, 4, 4), {"#....", ".#...", "..#..", "...#.", "....."}},
    {"ShallowSlope", Blank(7, 3), Line(0, 0, 6, 2), {"##.....", "..###..", ".....#."}},
    // Reversed, only the two end points trade places: halves round away from the start.
    {"ShallowSlopeReversed", Blank(7, 3), Line(6, 2, 0, 0), {".#.....", "..###..", ".....##"}},
    {"SteepSlope", Blank(3, 6), Line(0, 0, 2, 6), {"#..", "#..", ".#.", ".#.", ".#.", "..#"}},
    {"ZeroLengthSetsNothing", Blank(4, 3), Line(2, 1, 2, 1), Blank(4, 3)},
    {"RowUpToWidthFillsRow", Blank(5, 3), Line(0, 1, 5, 1), {".....", "#####", "....."}},
    {"FromFarOutside",
     Blank(5, 3),
     Line(-1000000000, 2, 1000000000, 2),
     {".....", ".....", "#####"}},
    {"ExtremeCoordinates", Blank(4, 2), Line(INT_MIN, 0, INT_MAX, 0), {"####", "...."}},
    {"ClearPenDrawsNothing", Blank(5, 3), Line(0, 1, 5, 1, 1, PenStyle::Clear), Blank(5, 3)},
    {"InsideFrameIsSolid",
     Blank(5, 3),
     Line(0, 1, 4, 1, 1, PenStyle::InsideFrame),
     {".....", "####.", "....."}},
    {"Dot", Blank(13, 1), Line(0, 0, 12, 0, 1, PenStyle::Dot), {"###...###...."}},
    {"Dash", Blank(27, 1), Line(0, 0, 26, 0, 1, PenStyle::Dash), {"##################......##."}},
    {"DashDot",
     Blank(27, 1),
     Line(0, 0, 26, 0, 1, PenStyle::DashDot),
     {"#########......###......##."}},
    {"DashDotDot",
     Blank(27, 1),
     Line(0, 0, 26, 0, 1, PenStyle::DashDotDot),
     {"#########...###...###...##."}},
    {"DashGapsInSolidBrushColour",
     Blank(14, 1),
     [](Canvas& c) {
         // Set by hand because Line leaves the brush white. Only the colour changes here; the
         // style stays at its solid default, which is what makes the gaps take the brush colour.
         // Column 12 starts the third dash, and column 13, the end point, stays white.
         c.Pen().Style = PenStyle::Dot;
         c.Brush().Color = clRed;
         c.MoveTo(0, 0);
         c.LineTo(13, 0);
     },
     {"###RRR###RRR#."}},
    {"DashGapsLeftWithClearBrush",
     Blank(14, 1, 'B'),
     [](Canvas& c) {
         // The blue start picture shows that the gaps are left alone: had they been painted with
         // the default white, they would read '.' and not 'B'.
         c.Pen().Style = PenStyle::Dot;
         c.Brush().Style = BrushStyle::Clear;
         c.MoveTo(0, 0);
         c.LineTo(13, 0);
     },
     {"###BBB###BBB#B"}},
    // Wide pens: a band of the pen's width with round ends, the end point included.
    {"Width2", Blank(7, 4), Line(1, 2, 4, 2, 2), {".......", "#####..", "#####..", "......."}},
    {"Width3",
     Blank(9, 6),
     Line(2, 3, 6, 3, 3),
     {".........", ".........", ".#######.", ".#######.", ".#######.", "........."}},
    {"Width5RoundEnds",
     Blank(11, 7),
     Line(3, 3, 7, 3, 5),
     {"...........", "..#######..", ".#########.", ".#########.", ".#########.", "..#######..",
      "..........."}},
    {"Width5Vertical",
     Blank(7, 7),
     Line(3, 2, 3, 4, 5),
     {"..###..", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "..###.."}},
    {"Width5DotIsRound",
     Blank(7, 7),
     Line(3, 3, 3, 3, 5),
     {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
    {"Width4DotIsRound",
     Blank(6, 6),
     Line(3, 3, 3, 3, 4),
     {"......", "..##..", ".####.", ".####.", "..##..", "......"}},
    {"Width3Diagonal",
     Blank(6, 6),
     Line(1, 1, 4, 4, 3),
     {"###...", "####..", "#####.", ".#####", "..####", "...###"}},
    {"WideDashedDrawsSolid",
     Blank(30, 3),
     Line(1, 1, 28, 1, 3, PenStyle::Dash),
     {"##############################", "##############################",
      "##############################"}},
    {"WideFromFarOutside",
     Blank(4, 5),
     Line(-1000000000, 2, 1000000000, 2, 3),
     {"....", "####", "####", "####", "...."}},
};

// Empty on purpose: each table has its own fixture class so that its scenes form a suite with
// their own name, while the checking itself is shared through CheckScene.
class LineTest : public ::testing::TestWithParam<Scene> {};
TEST_P(LineTest, Pixels) {
    CheckScene(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Canvas, LineTest, ::testing::ValuesIn(kLines), SceneName);

// LineTo moves the pen to the end point although it doesn't paint it. The first line sets columns
// 0 to 2 and stops at 3; the second starts by painting 3 and sets 3 and 4, giving five pixels
// without a hole or a pixel drawn twice.
TEST(CanvasLine, LeavesThePenAtTheEndPointAndJoinsStrokes) {
    Bitmap bmp = FromGrid(Blank(6, 3), PixelFormat::Bit24);
    Canvas c(bmp);
    c.MoveTo(0, 1);
    c.LineTo(3, 1);
    EXPECT_EQ(bmp.State().PenPos, (Point{3, 1}));
    // A following line starts where the last one stopped, so a stroke has no holes.
    c.LineTo(5, 1);
    EXPECT_EQ(Picture(bmp), Picture({"......", "#####.", "......"}));
    // A clear pen still moves the position, and the position is kept as given even when it lies
    // outside the bitmap, here at a negative column and below the last row.
    c.Pen().Style = PenStyle::Clear;
    c.LineTo(-7, 9);
    EXPECT_EQ(bmp.State().PenPos, (Point{-7, 9}));
}

TEST(CanvasLine, FreshBitmapDrawsBlackOnWhiteAndFillsWhite) {
    // Neither a format nor a fill is given: the white around the shapes in the expected grid is
    // itself part of what is tested.
    Bitmap bmp(4, 3);
    Canvas c(bmp);
    c.MoveTo(0, 1);
    c.LineTo(4, 1);
    // The box covers columns and rows 0 to 2, so its interior is the single pixel (1, 1). That
    // pixel turns white over the line, while column 3 of the line lies outside the box and stays
    // black.
    c.Rectangle(0, 0, 3, 3); // default brush: white solid interior over the line
    EXPECT_EQ(Picture(bmp), Picture({"###.", "#.##", "###."}));
}

// --- rectangles and ellipses --------------------------------------------------------------------

auto Shape(bool ellipse, int x1, int y1, int x2, int y2, PenStyle pen = PenStyle::Solid,
           BrushStyle brush = BrushStyle::Solid, TColor brushColor = clRed, int width = 1) {
    return [=](Canvas& c) {
        c.Pen().Style = pen;
        c.Pen().Width = width;
        c.Brush().Style = brush;
        c.Brush().Color = brushColor;
        if (ellipse)
            c.Ellipse(x1, y1, x2, y2);
        else
            c.Rectangle(x1, y1, x2, y2);
    };
}

// The box from (1, 1) to (6, 5) without its last column and row: columns 1 to 5 and rows 1 to 4.
// Three scenes share the grid, so giving the corners in another order must not shift the box by a
// pixel.
const Grid kRect6x5 = {"........", ".#####..", ".#RRR#..", ".#RRR#..", ".#####..", "........"};
// One picture reached in two ways. A solid pen 3 wide is centred on the edge: the box (2, 2, 9, 8)
// has edge columns 2 and 8, which widen to 1..3 and 7..9. InsideFrame keeps the whole width within
// the box, so it needs the larger box (1, 1, 10, 9) to cover the same columns 1 to 9.
const Grid kWideRect = {"...........", ".#########.", ".#########.", ".#########.", ".###RRR###.",
                        ".###RRR###.", ".#########.", ".#########.", ".#########.", "..........."};
const Grid kCircle7 = {"..###..", ".#RRR#.", "#RRRRR#", "#RRRRR#", "#RRRRR#", ".#RRR#.", "..###.."};

// With an even width the odd pixel goes up and to the left: in EllipseWidth2Solid the edge columns
// 1 and 5 widen to 0..1 and 4..5, so the ring reaches column 0 but not column 6. With a clear pen
// the brush fills the whole box, edge pixels included. A box of no width draws nothing, and one a
// single row high is all outline.
const Scene kShapes[] = {
    {"RectangleOutlineAndFill", Blank(8, 6), Shape(false, 1, 1, 6, 5), kRect6x5},
    {"RectangleCornersReversed", Blank(8, 6), Shape(false, 6, 5, 1, 1), kRect6x5},
    {"RectangleCornersCrossed", Blank(8, 6), Shape(false, 6, 1, 1, 5), kRect6x5},
    {"RectangleClearBrush",
     Blank(6, 4, 'B'),
     Shape(false, 0, 0, 5, 4, PenStyle::Solid, BrushStyle::Clear),
     {"#####B", "#BBB#B", "#BBB#B", "#####B"}},
    {"RectangleClearPenFillsWholeBox",
     Blank(6, 4),
     Shape(false, 1, 1, 5, 3, PenStyle::Clear),
     {"......", ".RRRR.", ".RRRR.", "......"}},
    {"RectangleOneRow", Blank(6, 3), Shape(false, 1, 1, 5, 2), {"......", ".####.", "......"}},
    {"RectangleEmptyBox", Blank(4, 4), Shape(false, 1, 0, 1, 4), Blank(4, 4)},
    {"RectangleClipped", Blank(4, 3), Shape(false, -2, -2, 3, 2), {"RR#.", "###.", "...."}},
    {"RectangleWidth3Solid", Blank(11, 10),
     Shape(false, 2, 2, 9, 8, PenStyle::Solid, BrushStyle::Solid, clRed, 3), kWideRect},
    {"RectangleWidth3InsideFrame", Blank(11, 10),
     Shape(false, 1, 1, 10, 9, PenStyle::InsideFrame, BrushStyle::Solid, clRed, 3), kWideRect},
    {"Circle5",
     Blank(5, 5),
     Shape(true, 0, 0, 5, 5),
     {".###.", "#RRR#", "#RRR#", "#RRR#", ".###."}},
    {"Circle7", Blank(7, 7), Shape(true, 0, 0, 7, 7), kCircle7},
    {"Circle7CornersReversed", Blank(7, 7), Shape(true, 7, 7, 0, 0), kCircle7},
    {"Ellipse8x4",
     Blank(8, 4),
     Shape(true, 0, 0, 8, 4),
     {".######.", "#RRRRRR#", "#RRRRRR#", ".######."}},
    {"EllipseWidth2InsideFrame",
     Blank(7, 7),
     Shape(true, 1, 1, 6, 6, PenStyle::InsideFrame, BrushStyle::Solid, clRed, 2),
     {".......", "..###..", ".#####.", ".##R##.", ".#####.", "..###..", "......."}},
    {"EllipseWidth2Solid",
     Blank(7, 7),
     Shape(true, 1, 1, 6, 6, PenStyle::Solid, BrushStyle::Solid, clRed, 2),
     {".####..", "######.", "##RR##.", "##RR##.", "######.", ".####..", "......."}},
    {"EllipseOneRow", Blank(5, 3), Shape(true, 1, 1, 5, 2), {".....", ".####", "....."}},
    {"DiscWithClearPen",
     Blank(7, 7),
     Shape(true, 0, 0, 7, 7, PenStyle::Clear, BrushStyle::Solid, clBlack),
     {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
    {"SmallestDisc",
     Blank(4, 4),
     Shape(true, 1, 1, 3, 3, PenStyle::Clear, BrushStyle::Solid, clBlack),
     {"....", ".##.", ".##.", "...."}},
    {"HugeEllipseCoversPicture", Blank(3, 2), Shape(true, INT_MIN, INT_MIN, INT_MAX, INT_MAX),
     Blank(3, 2, 'R')},
};

class ShapeTest : public ::testing::TestWithParam<Scene> {};
TEST_P(ShapeTest, Pixels) {
    CheckScene(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Canvas, ShapeTest, ::testing::ValuesIn(kShapes), SceneName);

// The same box dragged from three different corners on a picture large enough for a shift of one
// pixel on any side to be seen.
TEST(CanvasShape, DraggedRectangleCoversSmallerToLargerCornerExcluded) {
    for (auto [x1, y1, x2, y2] :
         {std::array{10, 10, 50, 30}, std::array{50, 30, 10, 10}, std::array{10, 30, 50, 10}}) {
        Bitmap bmp = FromGrid(Blank(60, 40), PixelFormat::Bit24);
        Canvas c(bmp);
        // With a clear brush the interior stays white, so each pixel is either a black edge or
        // untouched background.
        c.Brush().Style = BrushStyle::Clear;
        c.Rectangle(x1, y1, x2, y2);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                // The larger corner (50, 30) is excluded, which makes 49 and 29 the last column
                // and row.
                bool inBox = x >= 10 && x <= 49 && y >= 10 && y <= 29;
                bool edge = inBox && (x == 10 || x == 49 || y == 10 || y == 29);
                // ASSERT stops at the first wrong pixel; a shifted box would otherwise report many
                // failures for one cause.
                ASSERT_EQ(bmp.Pixel(x, y), edge ? clBlack : clWhite) << x << "," << y;
            }
    }
}

// Every disc of the balls must sit in its box, touch all four sides and be a convex, symmetric
// shape; checked over many box sizes against those properties rather than against pictures.
TEST(CanvasShape, EllipseTouchesEachSideOfItsBoxAndIsSymmetric) {
    // 576 boxes, down to those one pixel wide or high, and with odd and even sides in every
    // combination, since the centre falls on a pixel for one and between two pixels for the other.
    for (int w = 1; w <= 24; ++w)
        for (int h = 1; h <= 24; ++h) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            // Two spare pixels on each side of the box, so that paint spilling over an edge lands
            // inside the bitmap, where it can be seen.
            Bitmap bmp(w + 4, h + 4, PixelFormat::Bit8);
            FillBitmap(bmp, clWhite);
            Canvas c(bmp);
            // Without an outline the disc is made by the brush alone, which fills the box up to
            // its edges.
            c.Pen().Style = PenStyle::Clear;
            c.Brush().Color = clBlack;
            c.Ellipse(2, 2, 2 + w, 2 + h);
            auto black = [&](int x, int y) { return bmp.Pixel(x, y) == clBlack; };
            bool top = false, bottom = false, left = false, right = false;
            for (int y = 0; y < h + 4; ++y) {
                // Counts the separate black stretches in the row. Exactly one is allowed in each
                // row of the box, which rules out both holes and rows left empty.
                int runs = 0;
                for (int x = 0; x < w + 4; ++x) {
                    bool in = x >= 2 && x < 2 + w && y >= 2 && y < 2 + h;
                    if (!in) {
                        ASSERT_FALSE(black(x, y)) << "outside the box at " << x << "," << y;
                    }
                    // A run starts at a black pixel whose left neighbour isn't black. Column -1 is
                    // never read: column 0 is outside the box, so the check above has already made
                    // sure it isn't black and the second half is skipped.
                    if (black(x, y) && !black(x - 1, y)) ++runs;
                    // Column x mirrors to w + 3 - x, which maps the box columns 2 to w + 1 onto
                    // themselves: for w = 5, column 2 pairs with 6 and column 4 with itself. The
                    // rows below use the same sum with h.
                    ASSERT_EQ(black(x, y), black(w + 3 - x, y))
                        << "left-right at " << x << "," << y;
                    ASSERT_EQ(black(x, y), black(x, h + 3 - y))
                        << "top-bottom at " << x << "," << y;
                }
                if (y >= 2 && y < 2 + h) {
                    ASSERT_EQ(runs, 1) << "row " << y;
                }
                // The top and bottom rows are probed in the middle column only, since a symmetric
                // shape without holes must have its widest reach there. The left and right columns
                // are gathered over all the rows, as any row may be the one that touches.
                top |= black(2 + w / 2, 2);
                bottom |= black(2 + w / 2, 1 + h);
                left |= black(2, y);
                right |= black(1 + w, y);
            }
            EXPECT_TRUE(top && bottom && left && right);
            if (w == h) { // a circle reads the same across the diagonal
                for (int y = 2; y < 2 + h; ++y)
                    for (int x = 2; x < 2 + w; ++x) ASSERT_EQ(black(x, y), black(y, x));
            }
        }
}

// --- pen styles on a box ------------------------------------------------------------------------

// The outline of a 10 x 6 box, 28 pixels, walked clockwise from the middle of the top row.
const Scene kPenStyles[] = {
    {"Solid",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::Solid, BrushStyle::Clear),
     {"##########", "#........#", "#........#", "#........#", "#........#", "##########"}},
    {"InsideFrame",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::InsideFrame, BrushStyle::Clear),
     {"##########", "#........#", "#........#", "#........#", "#........#", "##########"}},
    {"Clear", Blank(10, 6), Shape(false, 0, 0, 10, 6, PenStyle::Clear, BrushStyle::Clear),
     Blank(10, 6)},
    {"Dash",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::Dash, BrushStyle::Clear),
     {".#########", ".........#", ".........#", ".........#", ".........#", ".#########"}},
    {"Dot",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::Dot, BrushStyle::Clear),
     {".###.###..", "..........", ".........#", "#........#", "#........#", "#...###..."}},
    {"DashDot",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::DashDot, BrushStyle::Clear),
     {".#########", ".........#", ".........#", ".........#", ".........#", ".###......"}},
    {"DashDotDot",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::DashDotDot, BrushStyle::Clear),
     {".#########", ".........#", ".........#", "#........#", "#........#", "#...###..."}},
    {"DashGapsTakeSolidBrush",
     Blank(10, 6),
     Shape(false, 0, 0, 10, 6, PenStyle::Dash, BrushStyle::Solid, clRed),
     {"R#########", "RRRRRRRRR#", "RRRRRRRRR#", "RRRRRRRRR#", "RRRRRRRRR#", "R#########"}},
    {"DashGapsLeftUnderHatch",
     Blank(10, 6, 'B'),
     Shape(false, 0, 0, 10, 6, PenStyle::Dash, BrushStyle::Vertical, clRed),
     {"B#########", "BBBBBBBBR#", "BBBBBBBBR#", "BBBBBBBBR#", "BBBBBBBBR#", "B#########"}},
    {"DottedOneRowBox",
     Blank(14, 1),
     Shape(false, 0, 0, 13, 1, PenStyle::Dot, BrushStyle::Clear),
     {"###...###...#."}},
    {"DottedOneColumnBox",
     Blank(1, 8),
     Shape(true, 0, 0, 1, 7, PenStyle::Dot, BrushStyle::Clear),
     {"#", "#", "#", ".", ".", ".", "#", "."}},
    {"DottedEllipse",
     Blank(7, 7),
     Shape(true, 0, 0, 7, 7, PenStyle::Dot, BrushStyle::Clear),
     // Clockwise from (3, 0), three on and three off: 3,0 4,0 5,1 on; 6,2 6,3 6,4 off; 5,5 4,6
     // 3,6 on; 2,6 1,5 0,4 off; 0,3 0,2 1,1 on; 2,0 off.
     {"...##..", ".#...#.", "#......", "#......", ".......", ".....#.", "...##.."}},
};

class PenStyleTest : public ::testing::TestWithParam<Scene> {};

// Clipping must not move the pattern: the part of a dashed outline inside a small picture is the
// same as that part of the outline drawn whole on a large one.
TEST(CanvasPenStyle, ClippedOutlineKeepsItsPattern) {
    // Each box sticks out of the 25 x 20 picture on at least two sides yet keeps two of its edges
    // inside, such as column 18 and row 13 for the first. The outline thus starts or runs outside
    // for a stretch before it comes back into view.
    const std::array<int, 4> boxes[] = {{-27, -21, 19, 14}, {-30, 2, 20, 40}, {3, -9, 40, 12}};
    for (PenStyle style : {PenStyle::Dot, PenStyle::Dash, PenStyle::DashDot, PenStyle::DashDotDot})
        for (bool ellipse : {false, true})
            for (auto [l, t, r, b] : boxes) {
                SCOPED_TRACE(std::to_string(static_cast<int>(style)) +
                             (ellipse ? " ellipse " : " box ") + std::to_string(l));
                // With the offset of 40 used below, every box and the line fit entirely within 100
                // x 90, so nothing is clipped here and this picture can serve as the reference.
                Bitmap whole = FromGrid(Blank(100, 90), PixelFormat::Bit8);
                Bitmap part = FromGrid(Blank(25, 20), PixelFormat::Bit8);
                for (Bitmap* bmp : {&whole, &part}) {
                    // The same coordinates moved by 40 both ways, so pixel (x, y) of the small
                    // picture is compared with (x + 40, y + 40) of the large one.
                    int off = bmp == &whole ? 40 : 0;
                    Canvas c(*bmp);
                    // Shape only builds the closure; the trailing (c) runs it. The pen style and
                    // the clear brush it sets remain in force for the line drawn next.
                    Shape(ellipse, l + off, t + off, r + off, b + off, style, BrushStyle::Clear)(c);
                    c.MoveTo(-25 + off, 17 + off);
                    c.LineTo(24 + off, -20 + off);
                }
                // Guards against an empty pass: two pictures with nothing drawn in the compared
                // part would agree as well.
                int drawn = 0;
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 25; ++x) {
                        ASSERT_EQ(part.Pixel(x, y), whole.Pixel(x + 40, y + 40)) << x << "," << y;
                        drawn += part.Pixel(x, y) == clBlack;
                    }
                EXPECT_GT(drawn, 5);
            }
}

TEST_P(PenStyleTest, Pixels) {
    CheckScene(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Canvas, PenStyleTest, ::testing::ValuesIn(kPenStyles), SceneName);

// --- hatches ------------------------------------------------------------------------------------

auto Hatch(BrushStyle style, int x1 = 0, int y1 = 0, int x2 = 10, int y2 = 10) {
    return Shape(false, x1, y1, x2, y2, PenStyle::Clear, style, clRed);
}

// The patterns repeat every 8 pixels counted from the bitmap's corner: FDiagonal sets the pixels
// where x and y leave the same remainder by 8, BDiagonal those where x + y divides by 8. So a box
// starting at column 3 has its vertical line at column 8, not at 3 or 11. Pixels between the lines
// keep the blue they had, whatever the brush.
const Scene kHatches[] = {
    {"Horizontal",
     Blank(10, 10, 'B'),
     Hatch(BrushStyle::Horizontal),
     {"RRRRRRRRRR", "BBBBBBBBBB", "BBBBBBBBBB", "BBBBBBBBBB", "BBBBBBBBBB", "BBBBBBBBBB",
      "BBBBBBBBBB", "BBBBBBBBBB", "RRRRRRRRRR", "BBBBBBBBBB"}},
    {"Vertical",
     Blank(10, 10, 'B'),
     Hatch(BrushStyle::Vertical),
     {"RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB",
      "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB"}},
    {"Cross",
     Blank(10, 10, 'B'),
     Hatch(BrushStyle::Cross),
     {"RRRRRRRRRR", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB", "RBBBBBBBRB",
      "RBBBBBBBRB", "RBBBBBBBRB", "RRRRRRRRRR", "RBBBBBBBRB"}},
    {"FDiagonal",
     Blank(10, 10, 'B'),
     Hatch(BrushStyle::FDiagonal),
     {"RBBBBBBBRB", "BRBBBBBBBR", "BBRBBBBBBB", "BBBRBBBBBB", "BBBBRBBBBB", "BBBBBRBBBB",
      "BBBBBBRBBB", "BBBBBBBRBB", "RBBBBBBBRB", "BRBBBBBBBR"}},
    {"BDiagonal",
     Blank(10, 10, 'B'),
     Hatch(BrushStyle::BDiagonal),
     {"RBBBBBBBRB", "BBBBBBBRBB", "BBBBBBRBBB", "BBBBBRBBBB", "BBBBRBBBBB", "BBBRBBBBBB",
      "BBRBBBBBBB", "BRBBBBBBBR", "RBBBBBBBRB", "BBBBBBBRBB"}},
    {"DiagCross",
     Blank(10, 10, 'B'),
     Hatch(BrushStyle::DiagCross),
     {"RBBBBBBBRB", "BRBBBBBRBR", "BBRBBBRBBB", "BBBRBRBBBB", "BBBBRBBBBB", "BBBRBRBBBB",
      "BBRBBBRBBB", "BRBBBBBRBR", "RBBBBBBBRB", "BRBBBBBRBR"}},
    {"PlacedByBitmapNotByBox",
     Blank(12, 2, 'B'),
     Hatch(BrushStyle::Vertical, 3, 0, 12, 2),
     {"BBBBBBBBRBBB", "BBBBBBBBRBBB"}},
    {"UnderOutline",
     Blank(10, 3, 'B'),
     Shape(false, 0, 0, 10, 3, PenStyle::Solid, BrushStyle::Vertical, clRed),
     {"##########", "#BBBBBBBR#", "##########"}},
};

class HatchTest : public ::testing::TestWithParam<Scene> {};
TEST_P(HatchTest, Pixels) {
    CheckScene(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Canvas, HatchTest, ::testing::ValuesIn(kHatches), SceneName);

// --- not-xor ------------------------------------------------------------------------------------

auto NotXorBox(TColor pen, int times = 1) {
    return [=](Canvas& c) {
        c.Pen().Mode = PenMode::NotXor;
        c.Pen().Color = pen;
        c.Brush().Style = BrushStyle::Clear;
        for (int i = 0; i < times; ++i) c.Rectangle(0, 0, 6, 4);
    };
}

// Half black and half white, so that one outline crosses both and shows the inversion in each
// direction.
const Grid kHalfBlack = {"###...", "###...", "###...", "###..."};

// The result is NOT (pen XOR pixel) for each colour channel. A black pen inverts, so red becomes
// aqua; a white pen changes nothing. A red pen on blue gives XOR fuchsia and, inverted, lime.
// Drawing twice with the same pen brings back the old pixels.
const Scene kNotXor[] = {
    {"BlackPenInverts", kHalfBlack, NotXorBox(clBlack), {"...###", ".##..#", ".##..#", "...###"}},
    {"WhitePenInvisible", kHalfBlack, NotXorBox(clWhite), kHalfBlack},
    {"BlackPenTwiceRestores", kHalfBlack, NotXorBox(clBlack, 2), kHalfBlack},
    {"BlackPenOnColours",
     {"RB.G"},
     [](Canvas& c) {
         // The pen colour is left at its default black, so each of the four pixels is simply
         // inverted.
         c.Pen().Mode = PenMode::NotXor;
         c.MoveTo(0, 0);
         c.LineTo(4, 0);
     },
     {"AY#F"}},
    {"RedPen",
     {"R.#B"},
     [](Canvas& c) {
         c.Pen().Mode = PenMode::NotXor;
         c.Pen().Color = clRed;
         c.MoveTo(0, 0);
         c.LineTo(4, 0);
     },
     {".RAG"}},
    // A wide band touches each pixel once, or overlapping parts would flip back.
    {"WidePenEachPixelOnce",
     Blank(7, 5),
     [](Canvas& c) {
         // The band covers columns 1 to 5 and rows 1 to 3. A pixel painted twice would be back to
         // white, so the solid black block proves that each was painted once.
         c.Pen().Mode = PenMode::NotXor;
         c.Pen().Width = 3;
         c.MoveTo(2, 2);
         c.LineTo(4, 2);
     },
     {".......", ".#####.", ".#####.", ".#####.", "......."}},
    {"FillAndGapsTakeTheMode",
     {"######"},
     [](Canvas& c) {
         // White dashes leave the black row as it is, while the gaps take the black brush in the
         // same mode and turn white. In plain copy mode the result would be the opposite, white
         // dashes and black gaps.
         c.Pen().Mode = PenMode::NotXor;
         c.Pen().Style = PenStyle::Dot;
         c.Pen().Color = clWhite;
         c.Brush().Color = clBlack;
         c.MoveTo(0, 0);
         c.LineTo(6, 0);
     },
     {"###..."}},
};

class NotXorTest : public ::testing::TestWithParam<Scene> {};
TEST_P(NotXorTest, Pixels) {
    CheckScene(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Canvas, NotXorTest, ::testing::ValuesIn(kNotXor), SceneName);

// --- flood fill ---------------------------------------------------------------------------------

// Fill from (x, y) with the colour found there, as the fill tool does.
auto Fill(int x, int y, TColor brush, BrushStyle style = BrushStyle::Solid) {
    return [=](Canvas& c) {
        c.Brush().Color = brush;
        c.Brush().Style = style;
        c.FloodFill(x, y, c.GetPixel(x, y));
    };
}

// The ring separates an inner field of 3 x 2 from the outside by straight walls. The diamond's
// walls touch only at corners, so a fill that also stepped diagonally would leak out of it.
const Grid kRing = {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."};
const Grid kDiamond = {"..#..", ".#.#.", "#...#", ".#.#.", "..#.."};

// The last argument of FloodFill names the colour to be replaced, and nothing happens when the
// start pixel has another one. Two cases need care about ending: when brush and start colour are
// equal, and when a hatch leaves pixels unpainted, a filled region still looks unfilled, so colour
// alone can't tell what has been visited. The hatch fill from row 5 must cross unpainted rows to
// reach rows 0 and 8.
const Scene kFills[] = {
    {"InsideOutlineOnly",
     kRing,
     Fill(3, 2, clBlack),
     {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
    {"OutsideOutlineOnly",
     kRing,
     Fill(0, 0, clBlack),
     {"#######", "#######", "##...##", "##...##", "#######", "#######"}},
    {"FourNeighboursOnlyNoDiagonalLeak",
     kDiamond,
     Fill(2, 2, clBlack),
     {"..#..", ".###.", "#####", ".###.", "..#.."}},
    {"FillsTheOutlineItself",
     kDiamond,
     Fill(2, 0, clWhite),
     {".....", ".#.#.", "#...#", ".#.#.", "..#.."}},
    {"StartAlreadyFillColour", kRing, Fill(1, 1, clBlack), kRing},
    {"SameColourAsStartTerminates", kRing, Fill(0, 0, clWhite), kRing},
    {"ExactColourOnly", {"..GG..", "..GG.."}, Fill(0, 0, clRed), {"RRGG..", "RRGG.."}},
    {"HatchedBrush",
     Blank(10, 10),
     Fill(5, 5, clBlack, BrushStyle::Horizontal),
     {"##########", "..........", "..........", "..........", "..........", "..........",
      "..........", "..........", "##########", ".........."}},
    {"ClearBrushFillsNothing", kRing, Fill(3, 2, clBlack, BrushStyle::Clear), kRing},
    {"StartOutside", kRing, [](Canvas& c) { c.FloodFill(-1, 0, clWhite); }, kRing},
    {"StartOfAnotherColour", kRing,
     [](Canvas& c) {
         // The start pixel is white while red is asked for, so the black brush must not leave a
         // mark.
         c.Brush().Color = clBlack;
         c.FloodFill(0, 0, clRed);
     },
     kRing},
};

class FloodFillTest : public ::testing::TestWithParam<Scene> {};
TEST_P(FloodFillTest, Pixels) {
    CheckScene(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Canvas, FloodFillTest, ::testing::ValuesIn(kFills), SceneName);

TEST(CanvasFloodFill, ExactColourInTrueColour) {
    Bitmap bmp = FromGrid(Blank(4, 1), PixelFormat::Bit24);
    // One step away from white in the red channel alone. The fill must stop here, and the white
    // pixel behind it at column 3 stays white because it can be reached only through this one.
    bmp.SetPixel(2, 0, RGB(254, 255, 255));
    Canvas c(bmp);
    c.Brush().Color = clRed;
    c.FloodFill(0, 0, clWhite);
    EXPECT_EQ(bmp.Pixel(0, 0), clRed);
    EXPECT_EQ(bmp.Pixel(1, 0), clRed);
    EXPECT_EQ(bmp.Pixel(2, 0), RGB(254, 255, 255));
    EXPECT_EQ(bmp.Pixel(3, 0), clWhite);
}

// A palette that holds white twice: both indices are exactly white and both are filled.
TEST(CanvasFloodFill, PaletteHoldingTheColourTwice) {
    Bitmap bmp(4, 1, PixelFormat::Bit8);
    // Everything but three entries is black, so index 9 is the only red and the stored result of
    // the fill can be checked as an index.
    Palette p(256, clBlack);
    p[3] = clWhite;
    p[7] = clWhite;
    p[9] = clRed;
    bmp.SetPalette(p);
    // Raw indices are needed to place both whites: SetPixel takes a colour and could not say which
    // of the two equal entries is meant.
    bmp.SetRawPixel(0, 0, 3);
    bmp.SetRawPixel(1, 0, 7);
    bmp.SetRawPixel(2, 0, 3);
    bmp.SetRawPixel(3, 0, 0);
    Canvas c(bmp);
    c.Brush().Color = clRed;
    c.FloodFill(0, 0, clWhite);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.RawPixel(x, 0), 9u) << x;
    EXPECT_EQ(bmp.RawPixel(3, 0), 0u);
}

// Random pictures of three colours against a plain breadth-first fill over the grid.
TEST(CanvasFloodFill, MatchesAPlainBreadthFirstFill) {
    // A fixed seed, so that the same pictures come up in every run and a failing round can be
    // repeated.
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        // Unsigned arithmetic wraps at 2^32, which this generator relies on. The low bits of such
        // a sequence repeat after short periods, so eight of them are shifted out before the
        // remainder is taken; the result lies in 0 to n - 1.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const TColor colours[3] = {clWhite, clBlack, clRed};
    for (int round = 0; round < 300; ++round) {
        // The sizes run from 1 to 30 and 1 to 20, so pictures of a single row, column or pixel
        // turn up too. Calls to next must stay in this order, as each one moves the sequence on.
        int w = 1 + static_cast<int>(next(30)), h = 1 + static_cast<int>(next(20));
        PixelFormat f = round % 3 == 0 ? PixelFormat::Bit4 : PixelFormat::Device;
        std::vector<int> grid(static_cast<std::size_t>(w * h));
        // Odd rounds use only white and black, which gives larger connected areas; even rounds add
        // red, the fill colour itself, so that filled pixels may meet red ones that were there
        // before.
        for (int& g : grid) g = static_cast<int>(next(round % 2 ? 2 : 3));
        Bitmap bmp(w, h, f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, colours[grid[y * w + x]]);
        int sx = static_cast<int>(next(w)), sy = static_cast<int>(next(h));
        // Reference: breadth-first over the grid, painting colour 2 (red) over the start colour.
        int start = grid[sy * w + sx];
        std::vector<int> expect = grid;
        // Red over red changes nothing. The reference also needs the test to end: with start equal
        // to 2, a painted cell would still match the start colour and be queued again and again.
        if (start != 2) {
            std::vector<std::pair<int, int>> queue{{sx, sy}};
            expect[sy * w + sx] = 2;
            // The vector is read by index and never shrinks, so it serves as a queue while it
            // grows.
            for (std::size_t i = 0; i < queue.size(); ++i) {
                // A copy, not a reference: emplace_back below may move the vector's contents while
                // x and y are still in use.
                auto [x, y] = queue[i];
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || expect[ny * w + nx] != start)
                        continue;
                    // Painted when it is queued, not when it is taken out, so a cell with several
                    // filled neighbours enters the queue only once.
                    expect[ny * w + nx] = 2;
                    queue.emplace_back(nx, ny);
                }
            }
        }
        Canvas c(bmp);
        c.Brush().Color = clRed;
        // The colour to replace is read back from the bitmap, so the fill always matches its start
        // pixel, red start pixels included.
        c.FloodFill(sx, sy, bmp.Pixel(sx, sy));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(bmp.Pixel(x, y), colours[expect[y * w + x]])
                    << "round " << round << " at " << x << "," << y;
    }
}

// A serpentine corridor two million pixels long: a fill that recursed per pixel, or per span,
// would run out of stack long before its end.
TEST(CanvasFloodFill, LongCorridorWithoutRecursion) {
    const int n = 2001;
    for (PixelFormat f : {PixelFormat::Bit1, PixelFormat::Device}) {
        Bitmap bmp(n, n, f);
        FillBitmap(bmp, clWhite);
        // Walls stand in the odd columns, each with one gap at alternate ends: column 1 is open at
        // the bottom, column 3 at the top. The path goes down one even column and up the next. The
        // last wall, column 1999, is open at the top, so the corridor ends at the bottom right
        // corner.
        for (int x = 1; x < n; x += 2)
            for (int y = 0; y < n; ++y)
                if (y != ((x / 2) % 2 ? 0 : n - 1)) bmp.SetPixel(x, y, clBlack);
        Canvas c(bmp);
        c.Brush().Color = clRed;
        c.FloodFill(0, 0, clWhite);
        // The 1-bit format has no red, and a red brush comes out as black there.
        TColor fill = f == PixelFormat::Bit1 ? clBlack : clRed;
        // The walls are black already, so any white pixel left is a part of the corridor that the
        // fill didn't reach.
        int left = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (bmp.Pixel(x, y) == clWhite) ++left;
        EXPECT_EQ(left, 0) << FormatName(f);
        EXPECT_EQ(bmp.Pixel(n - 1, n - 1), fill);
    }
}

// --- drawing a bitmap ---------------------------------------------------------------------------

TEST(CanvasDraw, OpaqueClippedAtEveryEdge) {
    const Grid src = {"..#", ".#.", "#.."};
    // The two offsets of -3 put the last source column and row at -1, just out of sight. With
    // INT_MAX as the row, adding the height of the source would overflow an int, so clipping can't
    // simply compute the bottom edge that way.
    struct Case {
        const char* Name;
        int X, Y;
        Grid Expected;
    } cases[] = {
        {"inside", 1, 0, {"#..##", "#.#.#", "##..#", "#####"}},
        {"past_right_and_top", 3, -1, {"###.#", "####.", "#####", "#####"}},
        {"past_left_and_bottom", -1, 2, {"#####", "#####", ".####", "#.###"}},
        {"outside", 5, 0, Blank(5, 4, '#')},
        {"far_outside", INT_MIN, INT_MAX, Blank(5, 4, '#')},
        {"left_of_and_above", -3, -3, Blank(5, 4, '#')},
    };
    for (PixelFormat f : kAllFormats)
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.Name) + " format " + FormatName(f));
            // A black target under a source that is partly white, so that copied white pixels
            // stand out from those never touched.
            Bitmap dst = FromGrid(Blank(5, 4, '#'), f);
            Canvas(dst).Draw(k.X, k.Y, FromGrid(src, f));
            EXPECT_EQ(Picture(dst), Picture(k.Expected));
        }
}

TEST(CanvasDraw, TransparentLeavesOutTheBottomLeftColour) {
    // The bottom left pixel is the white one that starts the second row, so white is the colour
    // left out below.
    const Grid src = {"R.#", ".R."};
    for (PixelFormat sf : kAllFormats)
        for (PixelFormat df : kAllFormats) {
            if (sf == PixelFormat::Bit1 || df == PixelFormat::Bit1) continue;
            SCOPED_TRACE(std::string(FormatName(sf)) + " onto " + FormatName(df));
            Bitmap s = FromGrid(src, sf);
            Bitmap d = FromGrid(Blank(4, 3, 'B'), df);
            ASSERT_EQ(BottomLeftColor(s), clWhite);
            // The source lands on columns 1 to 3 and rows 1 and 2. Where it is white the blue
            // shows through; the draw after this one, without a colour to leave out, puts white in
            // those same places.
            Canvas(d).Draw(1, 1, s, BottomLeftColor(s));
            EXPECT_EQ(Picture(d), Picture({"BBBB", "BRB#", "BBRB"}));
            Canvas(d).Draw(1, 1, s);
            EXPECT_EQ(Picture(d), Picture({"BBBB", "BR.#", "B.R."}));
        }
}

TEST(CanvasDraw, TransparentInBlackAndWhite) {
    Bitmap s = FromGrid({"#.", ".#"}, PixelFormat::Bit1);
    Bitmap d = FromGrid({"...", "###"}, PixelFormat::Device);
    // Black is left out this time, so only the white pixels are copied. The one at (1, 1) turns
    // black to white, the one at (2, 0) falls on white already.
    Canvas(d).Draw(1, 0, s, clBlack);
    EXPECT_EQ(Picture(d), Picture({"...", "#.#"}));
    // A bitmap without pixels has no bottom left colour; the expected answer has its top byte set,
    // so it equals none of the colours used in these tests.
    EXPECT_EQ(BottomLeftColor(Bitmap()), 0xFFFFFFFFu);
}

// Each drawn pixel takes what the target's format stores for the source's colour.
TEST(CanvasDraw, ConvertsToTheNearestColourOfTheTarget) {
    const TColor colours[] = {RGB(250, 10, 5),    RGB(10, 10, 240), RGB(128, 130, 3),
                              RGB(100, 100, 100), RGB(1, 2, 3),     clWhite};
    for (PixelFormat sf : {PixelFormat::Bit24, PixelFormat::Bit32, PixelFormat::Device,
                           PixelFormat::Bit16, PixelFormat::Bit8})
        for (PixelFormat df : kAllFormats) {
            SCOPED_TRACE(std::string(FormatName(sf)) + " onto " + FormatName(df));
            Bitmap s(6, 1, sf);
            for (int x = 0; x < 6; ++x) s.SetPixel(x, 0, colours[x]);
            // One column wider than the source on each side and one row higher, so the drawing
            // starts away from the edge and leaves pixels to check for spilling.
            Bitmap d(8, 2, df);
            Canvas(d).Draw(1, 1, s);
            for (int x = 0; x < 6; ++x) {
                // A bitmap of one pixel in the target's format tells what that format stores for
                // the colour. The colour is taken from the source by Pixel and not from the table,
                // because the source may already have rounded it.
                Bitmap one(1, 1, df);
                one.SetPixel(0, 0, s.Pixel(x, 0));
                EXPECT_EQ(d.Pixel(x + 1, 1), one.Pixel(0, 0)) << x;
            }
            // The two are compared with each other rather than with a fixed colour, since the
            // target was never filled.
            EXPECT_EQ(d.Pixel(0, 1), d.Pixel(7, 1)); // untouched either side
        }
}

// A large 15- or 16-bit source goes through a table of all its values; the result must be the
// same as pixel by pixel, transparency included.
TEST(CanvasDraw, LargePackedSourceAsPixelByPixel) {
    for (PixelFormat sf : {PixelFormat::Bit15, PixelFormat::Bit16})
        for (PixelFormat df : {PixelFormat::Device, PixelFormat::Bit8, PixelFormat::Bit15}) {
            SCOPED_TRACE(std::string(FormatName(sf)) + " onto " + FormatName(df));
            // 280,000 pixels, well above the 65,536 values that 16 bits can hold. Raw values are
            // written so that a wide spread of bit patterns appears, not just those that come from
            // familiar colours.
            Bitmap s(700, 400, sf);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 700; ++x) s.SetRawPixel(x, y, (x * 97u + y * 31u) & 0xFFFF);
            // Taken from the source itself, so at least one pixel really is left out.
            TColor skip = s.Pixel(5, 5);
            Bitmap d(702, 401, df);
            FillBitmap(d, clWhite);
            Canvas(d).Draw(2, 1, s, skip);
            // Only every seventh row and third column is checked, because each check builds a
            // bitmap of its own.
            for (int y = 0; y < 400; y += 7)
                for (int x = 0; x < 700; x += 3) {
                    Bitmap one(1, 1, df);
                    FillBitmap(one, clWhite);
                    // A pixel of the left-out colour must keep the white that the target was
                    // filled with, hence no SetPixel for it.
                    if (s.Pixel(x, y) != skip) one.SetPixel(0, 0, s.Pixel(x, y));
                    ASSERT_EQ(d.Pixel(x + 2, y + 1), one.Pixel(0, 0)) << x << "," << y;
                }
        }
}

TEST(CanvasDraw, IndexedOntoIndexedWithAnotherPalette) {
    Bitmap s(2, 1, PixelFormat::Bit8);
    s.SetPalette({clBlack, clRed, clBlue});
    // The pixels hold indices 2 and 1 of the source's own palette, so the picture is blue, then
    // red.
    s.SetRawPixel(0, 0, 2);
    s.SetRawPixel(1, 0, 1);
    Bitmap d(2, 1, PixelFormat::Bit4);
    Canvas(d).Draw(0, 0, s);
    EXPECT_EQ(d.Pixel(0, 0), clBlue);
    EXPECT_EQ(d.Pixel(1, 0), clRed);
    // Same format, other palette: by colour, not by index.
    Bitmap d8(2, 1, PixelFormat::Bit8);
    // Copying the raw indices would be tempting between two bitmaps of the same format, but it
    // would show whatever this target's palette holds at 2 and 1.
    Canvas(d8).Draw(0, 0, s);
    EXPECT_EQ(d8.Pixel(0, 0), clBlue);
    EXPECT_EQ(d8.Pixel(1, 0), clRed);
}

// Source and target overlap by all but one pixel. Copying in place from left to right would read
// pixels already overwritten and smear the first black one into "#####"; the expected result
// shifts the old picture by one.
TEST(CanvasDraw, OntoItself) {
    for (PixelFormat f : kAllFormats) {
        Bitmap bmp = FromGrid({"#..#."}, f);
        Canvas(bmp).Draw(1, 0, bmp);
        EXPECT_EQ(Picture(bmp), Picture({"##..#"})) << FormatName(f);
    }
}

// Packed formats at odd offsets: neighbours sharing a byte stay.
TEST(CanvasDraw, PackedPixelsAtOddOffsets) {
    for (PixelFormat f : {PixelFormat::Bit1, PixelFormat::Bit4}) {
        // In Bit1 the pixels 3 to 5 lie in the middle of one byte of eight; in Bit4 pixel 3 shares
        // its byte with pixel 2. The black pixels on either side must survive, and the source's
        // second row falls below the picture.
        Bitmap d = FromGrid({"#########"}, f);
        Canvas(d).Draw(3, 0, FromGrid({"...", "###"}, f));
        EXPECT_EQ(Picture(d), Picture({"###...###"})) << FormatName(f);
    }
}

// --- every operation in every format ------------------------------------------------------------

// One drawing of every kind, in black and white, must give the same picture in every format.
TEST(CanvasFormats, SameDrawingInEveryFormat) {
    // The steps build on one another: style, width and mode stay set until changed, and the flood
    // fill depends on what was drawn before it. Reordering them changes the picture, though it
    // stays comparable because every format runs the same lambda.
    auto draw = [](Bitmap& bmp) {
        Canvas c(bmp);
        c.Brush().Color = clBlack;
        c.Brush().Style = BrushStyle::DiagCross;
        c.Rectangle(1, 1, 30, 20);
        c.Brush().Style = BrushStyle::Clear;
        c.Pen().Style = PenStyle::DashDot;
        c.Ellipse(33, 2, 5, 18);
        c.Pen().Style = PenStyle::Solid;
        c.Pen().Width = 4;
        c.MoveTo(2, 22);
        c.LineTo(28, 3);
        c.Pen().Width = 1;
        c.Pen().Mode = PenMode::NotXor;
        c.MoveTo(0, 10);
        c.LineTo(35, 12);
        // Mode and brush are put back before the fill, so that the remaining steps paint plainly
        // instead of inverting.
        c.Pen().Mode = PenMode::Copy;
        c.Brush().Style = BrushStyle::Solid;
        c.Brush().Color = clBlack;
        c.FloodFill(3, 2, clWhite);
        c.Brush().Color = clWhite;
        c.FillRect(25, 18, 20, 23);
        Bitmap stamp(3, 3, PixelFormat::Bit1);
        // A new Bit1 bitmap is all black, so this leaves a black ring around one white pixel.
        // White is then left out when it is drawn, and at (31, 21) the stamp fits exactly into the
        // bottom right corner.
        stamp.SetPixel(1, 1, clWhite);
        c.Draw(31, 21, stamp, clWhite);
    };
    // The reference uses the default format, which starts white; the bitmaps in the loop are
    // filled by hand, as a new one isn't white in every format.
    Bitmap reference(34, 24);
    draw(reference);
    std::string expected = Picture(reference);
    // Makes sure the comparison means something: a picture without any black, or with colours
    // outside the table, would not be a useful reference.
    EXPECT_NE(expected.find('#'), std::string::npos);
    EXPECT_EQ(expected.find('?'), std::string::npos);
    for (PixelFormat f : kAllFormats) {
        Bitmap bmp(34, 24, f);
        FillBitmap(bmp, clWhite);
        draw(bmp);
        EXPECT_EQ(Picture(bmp), expected) << FormatName(f);
    }
}

TEST(CanvasFillRect, BrushOnlyCornersAnyOrderIgnoresMode) {
    for (PixelFormat f : kAllFormats) {
        if (f == PixelFormat::Bit1) continue;
        Bitmap bmp = FromGrid(Blank(5, 4, 'B'), f);
        Canvas c(bmp);
        c.Brush().Color = clRed;
        c.Pen().Mode = PenMode::NotXor;
        // Corners given from the larger to the smaller cover columns 1 to 3 and rows 1 and 2. If
        // the pen's mode applied, red over blue would give lime; plain red shows that it doesn't.
        c.FillRect(4, 3, 1, 1);
        EXPECT_EQ(Picture(bmp), Picture({"BBBBB", "BRRRB", "BRRRB", "BBBBB"})) << FormatName(f);
        c.Brush().Style = BrushStyle::Vertical;
        c.Brush().Color = clYellow;
        // Reaches past the right edge of a picture 5 wide and is clipped. The vertical lines fall
        // on columns 0 and 8, so only column 0 turns yellow.
        c.FillRect(0, 0, 10, 1);
        EXPECT_EQ(Picture(bmp), Picture({"YBBBB", "BRRRB", "BRRRB", "BBBBB"})) << FormatName(f);
    }
}

// --- the largest pictures -----------------------------------------------------------------------

// Pictures as long as a side may be and one pixel across, in every format: fills, a dotted line
// and a stamp along the whole length land where their rules say, past 32767 as before it.
TEST(CanvasFormats, AlongTheLongestSides) {
    const int n = kMaxImageSide;
    for (PixelFormat f : kAllFormats)
        for (bool wide : {true, false}) {
            SCOPED_TRACE(std::string(FormatName(f)) + (wide ? " wide" : " tall"));
            Bitmap bmp(wide ? n : 1, wide ? 1 : n, f);
            // Turns a distance along the picture into a point, so that the same steps and rules
            // serve both the wide and the tall bitmap.
            auto along = [wide](int i) { return wide ? Point{i, 0} : Point{0, i}; };
            // Checks every pixel against a rule that says which ones are black. The ASSERT returns
            // from this lambda only, so the steps after a failed check still run.
            auto expect = [&](auto black) {
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(bmp.Pixel(along(i).X, along(i).Y), black(i) ? clBlack : clWhite)
                        << "pixel " << i;
            };
            const Point last = along(n - 1);
            Canvas c(bmp);
            FillBitmap(bmp, clWhite);
            c.Brush().Color = clBlack;
            // Starting at the far end makes the fill work its way back over the whole length,
            // through positions on both sides of 32767.
            c.FloodFill(last.X, last.Y, clWhite);
            expect([](int) { return true; });
            // Diagonal crosses meet a one-pixel row or column every 8 pixels.
            FillBitmap(bmp, clWhite);
            c.Brush().Style = BrushStyle::DiagCross;
            c.FloodFill(last.X, last.Y, clWhite);
            expect([](int i) { return i % 8 == 0; });
            // Three on, three off, counted from a start beyond the far end; gaps stay white.
            FillBitmap(bmp, clWhite);
            c.Brush().Style = BrushStyle::Clear;
            c.Pen().Style = PenStyle::Dot;
            const Point start = along(n + 5), end = along(-10);
            c.MoveTo(start.X, start.Y);
            c.LineTo(end.X, end.Y);
            // Pixel i is step n + 5 - i of the line. The last pixel, n - 1, is step 6 and begins a
            // dash; n - 4 is step 9 and begins a gap. The part beyond the far end must therefore
            // be counted although it is never painted.
            expect([n](int i) { return (n + 5 - i) % 6 < 3; });
            // A stamp reaching past the far end is clipped there.
            FillBitmap(bmp, clWhite);
            Bitmap stamp(wide ? 4 : 1, wide ? 1 : 4, PixelFormat::Bit1);
            // White at 0 and 2 leaves the stamp black at 1 and 3. Placed at n - 3, its black
            // pixels fall on n - 2 and on n, which is past the end, so n - 2 is the only black one
            // to be seen.
            for (int i : {0, 2}) stamp.SetPixel(wide ? i : 0, wide ? 0 : i, clWhite);
            const Point at = along(n - 3);
            c.Draw(at.X, at.Y, stamp);
            expect([n](int i) { return i == n - 2; });
        }
}

// The largest picture of one bit a pixel holds more pixels than a 32-bit count: a hatched fill
// near its far corner marks what it has done one bit a pixel, at positions past 2^32 - 2^22.
TEST(CanvasFloodFill, HatchNearTheFarCornerOfTheLargestPicture) {
    const int n = kMaxImageSide;
    Bitmap bmp(n, n, PixelFormat::Bit1); // all black: index 0
    const int x0 = n - 21, y0 = n - 21;
    // Clears a square of 20 x 20 and leaves the last column and row black, so the white area is
    // closed on all four sides and the fill can't run off into the rest of the picture.
    for (int y = y0; y < n - 1; ++y)
        for (int x = x0; x < n - 1; ++x) bmp.SetPixel(x, y, clWhite);
    Canvas c(bmp);
    c.Brush().Color = clBlack;
    // Lines every 8 pixels both ways cut the square into white fields. The fill paints the lines
    // but must pass through the fields unpainted.
    c.Brush().Style = BrushStyle::Cross;
    c.FloodFill(n - 2, n - 2, clWhite);
    // One black pixel around the square is checked as well, to catch a fill that leaks. The rest
    // of the picture is too large to read pixel by pixel.
    for (int y = y0 - 1; y < n; ++y)
        for (int x = x0 - 1; x < n; ++x) {
            const bool inside = x >= x0 && y >= y0 && x < n - 1 && y < n - 1;
            const bool line = x % 8 == 0 || y % 8 == 0;
            ASSERT_EQ(bmp.Pixel(x, y), inside && !line ? clWhite : clBlack) << x << "," << y;
        }
}

} // namespace
