// The drawing state a bitmap's canvas keeps between events: pen, brush and pen position.
#pragma once

#include "Color.h"

namespace rasto {

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class PenMode { Copy, NotXor };
enum class BrushStyle {
    Solid,
    Clear,
    BDiagonal,
    FDiagonal,
    Cross,
    DiagCross,
    Horizontal,
    Vertical
};

struct Point {
    int X = 0;
    int Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Two corners of a box, in any order (shapes normalise them).
struct Rect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct PenState {
    TColor Color = clBlack;
    int Width = 1;
    PenStyle Style = PenStyle::Solid;
    PenMode Mode = PenMode::Copy;
};

struct BrushState {
    TColor Color = clWhite;
    BrushStyle Style = BrushStyle::Solid;
};

struct DrawState {
    PenState Pen;
    BrushState Brush;
    Point PenPos;
};

} // namespace rasto
