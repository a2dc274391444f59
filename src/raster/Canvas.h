// Canvas: drawing on a bitmap with the pen and brush of its drawing state.
//
// A Canvas is a light handle over one Bitmap; the pen, brush and pen position it reads and writes
// live in the bitmap (Bitmap::State()), so they last from one event to the next:
//     Canvas(bmp).LineTo(x, y);
// A fresh bitmap has a black solid pen of width 1 in copy mode and a white solid brush.
//
// Coordinates: x the column from 0 at the left, y the row from 0 at the top. Any point may lie
// outside the bitmap; only pixels inside it are written. Every written colour is stored as the
// nearest colour the bitmap's format holds. Line coordinates are clamped to +-kCanvasCoordLimit,
// which keeps the arithmetic exact, and the corners of shapes to +-kCanvasShapeLimit, which bounds
// the walk along a dashed outline; no picture comes near either. Nothing here throws but
// std::bad_alloc (a flood fill with a hatched brush marks one bit a pixel).
//
// Pen (LineTo and the outlines of Rectangle and Ellipse):
//   - Width 1: the pixels of the line from the pen position up to the end point, the end point
//     itself left unset; a line to the pen position sets nothing. Along the major axis each step
//     sets one pixel, the minor coordinate rounded to the nearest, a half away from the start.
//   - Width w > 1: a band of width w with round ends: every pixel whose centre lies less than w/2
//     from the segment joining the centres of the two end pixels (odd w) or their top-left
//     corners (even w). A line to the pen position leaves a round dot.
//   - Styles Dash (18 pixels on, 6 off), Dot (3, 3), DashDot (9, 6, 3, 6) and DashDotDot
//     (9, 3, 3, 3, 3, 3) count pixels from the start of each line, and round a shape's outline
//     clockwise from the middle of its top row. A gap takes the brush colour when the brush is
//     solid and is left as it was otherwise. Wider than 1 pixel every style draws solid. Clear
//     draws no line. InsideFrame is Solid, except that a wide outline of a shape stays inside the
//     shape's box (a Solid one is centred on the box's outermost pixels).
//   - Mode Copy stores the colour; NotXor stores the complement of (pixel XOR colour), so a white
//     pen leaves every pixel as it was and a black one inverts it. The mode applies to every pixel
//     that LineTo, Rectangle and Ellipse write: outline, gaps and interior.
//   LineTo always leaves the pen position at the end point.
//
// Brush: Solid fills; Clear fills nothing; the six hatches paint lines one pixel wide every 8
// pixels, placed by the bitmap's own coordinates (Horizontal: rows y % 8 == 0, Vertical: columns
// x % 8 == 0, FDiagonal "\": (x - y) % 8 == 0, BDiagonal "/": (x + y) % 8 == 0, Cross and
// DiagCross both of theirs) in the brush colour; the pixels between them are left as they were.
//
// Shapes take their box as two corners in any order; the shape covers the columns from the
// smaller x to the larger x, the larger excluded, and likewise the rows, so Rectangle(10, 10, 50,
// 30) covers columns 10 to 49 and rows 10 to 29. An empty box draws nothing. The outline is drawn
// with the pen, the rest of the shape with the brush; a Clear pen leaves the whole shape to the
// brush. The ellipse is the one through the centres of the box's outermost pixels: a pixel
// belongs to it when its centre lies inside that curve or within half a pixel of it across a row
// or down a column, so it touches all four sides of its box. A width-1 outline is the shape's
// pixels that have one of their four edge neighbours outside the shape.
//
// SetPixel, FillRect, FloodFill and Draw ignore the pen mode and store colours as they are.
#pragma once

#include "Bitmap.h"

#include <functional>

namespace rasto {

inline constexpr int kCanvasCoordLimit = 1 << 24;
inline constexpr int kCanvasShapeLimit = 1 << 18; // four times the largest picture side

class Canvas {
public:
    explicit Canvas(Bitmap& bitmap) : FBitmap(bitmap) {}

    Bitmap& Target() { return FBitmap; }
    PenState& Pen() { return FBitmap.State().Pen; }
    BrushState& Brush() { return FBitmap.State().Brush; }
    Point& PenPos() { return FBitmap.State().PenPos; }

    // One pixel: FFFFFFFF outside; a write outside changes nothing.
    TColor GetPixel(int x, int y) const { return FBitmap.Pixel(x, y); }
    void SetPixel(int x, int y, TColor color) { FBitmap.SetPixel(x, y, color); }

    void MoveTo(int x, int y) { FBitmap.State().PenPos = {x, y}; }
    void LineTo(int x, int y);

    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const Rect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const Rect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // The box filled with the brush alone; no outline.
    void FillRect(int x1, int y1, int x2, int y2);
    void FillRect(const Rect& r) { FillRect(r.Left, r.Top, r.Right, r.Bottom); }

    // Surface fill: every pixel of exactly `color` connected to (x, y) through its four edge
    // neighbours (left, right, up, down) is painted with the brush. Nothing happens when (x, y)
    // lies outside or has another colour. Works row span by row span with a stack of its own, so
    // any picture size is safe.
    void FloodFill(int x, int y, TColor color);

    // `source` drawn with its top-left corner at (x, y), clipped to this bitmap; each pixel takes
    // the nearest colour of this bitmap's format. The transparent form leaves out every source
    // pixel of exactly that colour. Drawing a bitmap onto itself is allowed.
    void Draw(int x, int y, const Bitmap& source);
    void Draw(int x, int y, const Bitmap& source, TColor transparent);

private:
    Bitmap& FBitmap;
};

// The pixels that a one-pixel outline of Rectangle or Ellipse with this box writes, whatever its
// style, clipped to a picture of width x height: run(y, x0, x1) for each run of columns x0 to x1,
// at most two a row, rows top to bottom. What a one-pixel outline changes can be saved and put
// back through these runs alone.
void ForEachOutlineRun(int width, int height, const Rect& box, bool ellipse,
                       const std::function<void(int y, int x0, int x1)>& run);

// The colour of a bitmap's bottom-left pixel: what a transparent bitmap leaves out when drawn.
// FFFFFFFF, which no pixel holds, for an empty bitmap.
inline TColor BottomLeftColor(const Bitmap& bmp) {
    return bmp.Pixel(0, bmp.Height() - 1);
}

} // namespace rasto
