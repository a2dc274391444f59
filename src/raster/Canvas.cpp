#include "Canvas.h"

#include "Palettes.h"
#include "PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace rasto {

namespace {

using i64 = std::int64_t;
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

i64 ClampCoord(i64 v, i64 limit = kCanvasCoordLimit) {
    return std::clamp<i64>(v, -limit, limit);
}

i64 FloorDiv(i64 a, i64 b) {
    i64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Widths beyond any picture only cost time; 255 is the widest the tools set.
i64 PenWidth(const PenState& pen) {
    return std::clamp<i64>(pen.Width, 1, 1 << 16);
}

std::uint64_t ISqrt(u128 n) {
    if (n == 0) return 0;
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (static_cast<u128>(r) * r > n) --r;
    while (static_cast<u128>(r + 1) * (r + 1) <= n) ++r;
    return r;
}

// --- ink: what one pen or brush colour writes in the pen's mode ---------------------------------

class Ink {
public:
    Ink(const Bitmap& bmp, TColor color, PenMode mode)
        : FBmp(bmp), FColor(color & 0xFFFFFF), FNotXor(mode == PenMode::NotXor) {
        FValue = bmp.PixelValue(FColor);
        if (FNotXor && IsIndexed(bmp.Format())) {
            // Per palette index, so that no pixel needs a nearest-colour search of its own.
            unsigned count = 1u << bmp.BitsPerPixel();
            FTable.resize(count);
            for (unsigned i = 0; i < count; ++i)
                FTable[i] = bmp.PixelValue(Apply(bmp.ValueColor(i)));
        }
    }

    TColor Apply(TColor pixel) const { return ~((pixel & 0xFFFFFF) ^ FColor) & 0xFFFFFF; }

    std::uint32_t Value(std::uint32_t raw) const {
        if (!FNotXor) return FValue;
        if (!FTable.empty()) return FTable[raw];
        if (IsBgr(FBmp.Format())) return ~(raw ^ FValue) & 0xFFFFFF;
        return FBmp.PixelValue(Apply(FBmp.ValueColor(raw)));
    }

    // Pixels x0 .. x1 of row y, all inside the bitmap.
    void Run(Bitmap& bmp, int y, int x0, int x1) const {
        std::uint8_t* row = bmp.ScanLine(y);
        if (!FNotXor && bmp.Format() == PixelFormat::Bit8) {
            std::memset(row + x0, static_cast<int>(FValue), static_cast<std::size_t>(x1 - x0 + 1));
            return;
        }
        WithAccess(bmp.Format(), [&](auto a) {
            using A = decltype(a);
            if (!FNotXor)
                for (int x = x0; x <= x1; ++x) A::Set(row, x, FValue);
            else
                for (int x = x0; x <= x1; ++x) A::Set(row, x, Value(A::Get(row, x)));
        });
    }

    void Dot(Bitmap& bmp, int x, int y) const { bmp.SetRawPixel(x, y, Value(bmp.RawPixel(x, y))); }

private:
    const Bitmap& FBmp;
    TColor FColor;
    bool FNotXor;
    std::uint32_t FValue = 0;
    std::vector<std::uint32_t> FTable;
};

// Clips x0 .. x1 of row y to the bitmap; false when nothing is left.
bool ClipRun(const Bitmap& bmp, i64 y, i64& x0, i64& x1) {
    if (y < 0 || y >= bmp.Height()) return false;
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, bmp.Width() - 1);
    return x0 <= x1;
}

void PenRun(Bitmap& bmp, const Ink& ink, i64 y, i64 x0, i64 x1) {
    if (ClipRun(bmp, y, x0, x1))
        ink.Run(bmp, static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
}

bool HatchAt(BrushStyle s, int x, int y) {
    bool h = (y & 7) == 0, v = (x & 7) == 0;
    bool f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 0;
    switch (s) {
    case BrushStyle::Solid:
        return true;
    case BrushStyle::Clear:
        return false;
    case BrushStyle::Horizontal:
        return h;
    case BrushStyle::Vertical:
        return v;
    case BrushStyle::FDiagonal:
        return f;
    case BrushStyle::BDiagonal:
        return b;
    case BrushStyle::Cross:
        return h || v;
    case BrushStyle::DiagCross:
        return f || b;
    }
    return false;
}

void BrushRun(Bitmap& bmp, const Ink& ink, BrushStyle style, i64 y, i64 x0, i64 x1) {
    if (style == BrushStyle::Clear || !ClipRun(bmp, y, x0, x1)) return;
    int yy = static_cast<int>(y), a = static_cast<int>(x0), b = static_cast<int>(x1);
    if (style == BrushStyle::Solid) {
        ink.Run(bmp, yy, a, b);
        return;
    }
    for (int x = a; x <= b; ++x)
        if (HatchAt(style, x, yy)) ink.Dot(bmp, x, yy);
}

// --- pen styles ---------------------------------------------------------------------------------

bool IsDashed(PenStyle s) {
    return s == PenStyle::Dash || s == PenStyle::Dot || s == PenStyle::DashDot ||
           s == PenStyle::DashDotDot;
}

// Whether pixel number `pos` of a styled line is a dash (true) or a gap.
bool DashOn(PenStyle s, i64 pos) {
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* p;
    int n;
    switch (s) {
    case PenStyle::Dash:
        p = kDash, n = 2;
        break;
    case PenStyle::Dot:
        p = kDot, n = 2;
        break;
    case PenStyle::DashDot:
        p = kDashDot, n = 4;
        break;
    case PenStyle::DashDotDot:
        p = kDashDotDot, n = 6;
        break;
    default:
        return true;
    }
    int period = 0;
    for (int i = 0; i < n; ++i) period += p[i];
    i64 r = pos % period;
    for (int i = 0; i < n; ++i) {
        if (r < p[i]) return i % 2 == 0;
        r -= p[i];
    }
    return true;
}

// --- lines --------------------------------------------------------------------------------------

void ThinLine(Bitmap& bmp, i64 x0, i64 y0, i64 x1, i64 y1, PenStyle style, const Ink& pen,
              const Ink* gap) {
    i64 dx = x1 - x0, dy = y1 - y0;
    i64 adx = std::abs(dx), ady = std::abs(dy);
    i64 d = std::max(adx, ady);
    if (d == 0) return;
    bool xMajor = adx >= ady;
    i64 major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    i64 step = (xMajor ? dx : dy) > 0 ? 1 : -1;
    i64 minorDelta = xMajor ? dy : dx;
    i64 minorStep = minorDelta > 0 ? 1 : -1, minorAbs = std::abs(minorDelta);
    i64 majorSize = xMajor ? bmp.Width() : bmp.Height();
    i64 minorSize = xMajor ? bmp.Height() : bmp.Width();
    // Only the steps whose major coordinate lies inside the bitmap.
    i64 lo = step > 0 ? -major0 : major0 - (majorSize - 1);
    i64 hi = step > 0 ? majorSize - 1 - major0 : major0;
    lo = std::max<i64>(lo, 0);
    hi = std::min<i64>(hi, d - 1);
    bool dashed = IsDashed(style);
    for (i64 i = lo; i <= hi; ++i) {
        i64 minor = minor0 + minorStep * ((2 * i * minorAbs + d) / (2 * d));
        if (minor < 0 || minor >= minorSize) continue;
        i64 major = major0 + step * i;
        int x = static_cast<int>(xMajor ? major : minor),
            y = static_cast<int>(xMajor ? minor : major);
        if (!dashed || DashOn(style, i))
            pen.Dot(bmp, x, y);
        else if (gap)
            gap->Dot(bmp, x, y);
    }
}

// The band of a wide pen. Works in doubled coordinates, where pixel centres are odd and corners
// even, so that every test is exact integer arithmetic.
void WideLine(Bitmap& bmp, i64 x0, i64 y0, i64 x1, i64 y1, i64 width, const Ink& pen) {
    i64 c = width & 1;
    i64 s0x = 2 * x0 + c, s0y = 2 * y0 + c, s1x = 2 * x1 + c, s1y = 2 * y1 + c;
    i64 dx = s1x - s0x, dy = s1y - s0y;
    i128 len2 = static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy;
    i128 w2 = static_cast<i128>(width) * width;
    auto inside = [&](i64 px, i64 py) {
        i64 qx = 2 * px + 1, qy = 2 * py + 1;
        i128 vx = qx - s0x, vy = qy - s0y;
        i128 t = vx * dx + vy * dy;
        if (t <= 0) return vx * vx + vy * vy < w2;
        if (t >= len2) {
            i128 ux = qx - s1x, uy = qy - s1y;
            return ux * ux + uy * uy < w2;
        }
        i128 cross = vx * dy - vy * dx;
        return cross * cross < w2 * len2;
    };
    i64 w = bmp.Width();
    i64 yFirst = std::max<i64>(FloorDiv(std::min(s0y, s1y) - width, 2) - 1, 0);
    i64 yLast = std::min<i64>(FloorDiv(std::max(s0y, s1y) + width, 2) + 1, bmp.Height() - 1);
    for (i64 y = yFirst; y <= yLast; ++y) {
        // The band is convex, so each row holds one run; start from the pixel nearest to the
        // segment and widen.
        i64 qy = 2 * y + 1;
        double xm;
        if (dy != 0 && (qy - s0y) * (qy - s1y) <= 0)
            xm = static_cast<double>(s0x) +
                 static_cast<double>(qy - s0y) / static_cast<double>(dy) * static_cast<double>(dx);
        else
            xm = static_cast<double>(std::abs(qy - s0y) <= std::abs(qy - s1y) ? s0x : s1x);
        auto near = static_cast<i64>(std::floor((xm - 1) / 2));
        i64 seed = 0;
        bool found = false;
        for (i64 p = near - 1; p <= near + 2 && !found; ++p)
            if (inside(p, y)) seed = p, found = true;
        if (!found) continue;
        i64 a, b;
        if (seed < 0 || seed >= w) {
            i64 edge = seed < 0 ? 0 : w - 1;
            if (!inside(edge, y)) continue;
            a = b = edge;
        } else {
            a = b = seed;
        }
        while (a > 0 && inside(a - 1, y)) --a;
        while (b < w - 1 && inside(b + 1, y)) ++b;
        PenRun(bmp, pen, y, a, b);
    }
}

// --- rectangles and ellipses --------------------------------------------------------------------

struct Box {
    i64 L, T, R, B; // R and B excluded
    bool Empty() const { return R <= L || B <= T; }
};

Box NormalBox(int x1, int y1, int x2, int y2) {
    i64 a = ClampCoord(x1, kCanvasShapeLimit), b = ClampCoord(x2, kCanvasShapeLimit);
    i64 c = ClampCoord(y1, kCanvasShapeLimit), d = ClampCoord(y2, kCanvasShapeLimit);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

// The pixels a rectangle or an ellipse covers, row by row.
class Shape {
public:
    Shape(Box box, bool ellipse) : FBox(box), FEllipse(ellipse) {}

    // Columns xl .. xr of row y; false when the row holds none.
    bool Span(i64 y, i64& xl, i64& xr) const {
        if (FBox.Empty() || y < FBox.T || y >= FBox.B) return false;
        // Doubled coordinates about the centre: a and b are the semi-axes through the centres of
        // the outermost pixels, Y the row's centre.
        i64 a = FBox.R - FBox.L - 1, b = FBox.B - FBox.T - 1;
        if (!FEllipse || a == 0 || b == 0) {
            xl = FBox.L;
            xr = FBox.R - 1;
            return true;
        }
        i64 yy = std::abs(2 * y - (FBox.T + FBox.B - 1));
        u128 a2 = static_cast<u128>(a) * static_cast<u128>(a);
        auto bb = static_cast<u128>(b) * static_cast<u128>(b);
        // Across the row: the curve's x at this row, plus half a pixel.
        i64 acrossRow =
            static_cast<i64>(ISqrt(a2 * (bb - static_cast<u128>(yy) * static_cast<u128>(yy))) /
                             static_cast<std::uint64_t>(b)) +
            1;
        // Down the columns: those whose curve point lies within half a pixel of this row.
        i64 downColumn = a;
        if (yy > 1) {
            auto near = static_cast<u128>(yy - 1);
            downColumn =
                static_cast<i64>(ISqrt(a2 * (bb - near * near)) / static_cast<std::uint64_t>(b));
        }
        i64 half = std::min(a, std::max(acrossRow, downColumn));
        if ((half - a) & 1) --half; // pixel centres have the parity of a
        i64 xc = FBox.L + FBox.R - 1;
        xl = (xc - half) / 2;
        xr = (xc + half) / 2;
        return true;
    }

    // The part of row y that is not a width-1 outline: pixels with all four edge neighbours in
    // the shape.
    bool Inner(i64 y, i64& il, i64& ir) const {
        i64 xl, xr, ul, ur, dl, dr;
        if (!Span(y, xl, xr) || !Span(y - 1, ul, ur) || !Span(y + 1, dl, dr)) return false;
        il = std::max({xl + 1, ul, dl});
        ir = std::min({xr - 1, ur, dr});
        return il <= ir;
    }

    const Box& Bounds() const { return FBox; }

private:
    Box FBox;
    bool FEllipse;
};

// Pen over row y's span except an inner run, brush over the inner run.
void OutlineRow(Bitmap& bmp, i64 y, i64 xl, i64 xr, bool hasInner, i64 il, i64 ir, const Ink& pen,
                const Ink& brush, BrushStyle brushStyle) {
    if (!hasInner) {
        PenRun(bmp, pen, y, xl, xr);
        return;
    }
    il = std::max(il, xl);
    ir = std::min(ir, xr);
    PenRun(bmp, pen, y, xl, il - 1);
    PenRun(bmp, pen, y, ir + 1, xr);
    BrushRun(bmp, brush, brushStyle, y, il, ir);
}

// A width-1 dashed outline, walked clockwise from the middle of the top row, quarter by quarter:
// each quarter is a staircase whose pixels come in row order and, within a row, in the order of
// the quarter's direction.
void DashedOutline(Bitmap& bmp, const Shape& shape, PenStyle style, const Ink& pen,
                   const Ink* gap) {
    const Box& box = shape.Bounds();
    i64 w = bmp.Width(), h = bmp.Height();
    auto paint = [&](i64 x, i64 y, i64 pos) {
        if (DashOn(style, pos))
            pen.Dot(bmp, static_cast<int>(x), static_cast<int>(y));
        else if (gap)
            gap->Dot(bmp, static_cast<int>(x), static_cast<int>(y));
    };
    // One pixel wide or high: a straight line from its first pixel.
    if (box.R - box.L == 1 || box.B - box.T == 1) {
        bool row = box.B - box.T == 1;
        i64 a = row ? box.L : box.T, b = row ? box.R - 1 : box.B - 1;
        i64 lo = std::max<i64>(a, 0), hi = std::min<i64>(b, (row ? w : h) - 1);
        i64 fixed = row ? box.T : box.L;
        if (fixed < 0 || fixed >= (row ? h : w)) return;
        for (i64 v = lo; v <= hi; ++v) paint(row ? v : fixed, row ? fixed : v, v - a);
        return;
    }
    i64 k = 0; // pixels of the outline walked so far
    auto visit = [&](i64 y, i64 a, i64 b, bool rightward) {
        if (a > b) return;
        i64 n = b - a + 1;
        if (y >= 0 && y < h) {
            for (i64 x = std::max<i64>(a, 0); x <= std::min<i64>(b, w - 1); ++x)
                paint(x, y, k + (rightward ? x - a : b - x));
        }
        k += n;
    };
    // Outline runs of row y within columns lo .. hi, in the given order.
    auto row = [&](i64 y, i64 lo, i64 hi, bool rightward) {
        i64 xl, xr, il, ir;
        if (!shape.Span(y, xl, xr)) return;
        std::pair<i64, i64> runs[2] = {{xl, xr}, {1, 0}};
        if (shape.Inner(y, il, ir)) runs[0] = {xl, il - 1}, runs[1] = {ir + 1, xr};
        if (!rightward) std::swap(runs[0], runs[1]);
        for (auto [a, b] : runs) visit(y, std::max(a, lo), std::min(b, hi), rightward);
    };
    constexpr i64 kAll = kCanvasShapeLimit * 4;
    i64 xc = box.L + box.R - 1, yc = box.T + box.B - 1; // doubled centre
    i64 rightFrom = FloorDiv(xc + 1, 2);                // first column right of or on the centre
    i64 rightPast = FloorDiv(xc, 2) + 1;                // first column right of the centre
    i64 lowerFrom = FloorDiv(yc + 1, 2), lowerPast = FloorDiv(yc, 2) + 1;
    for (i64 y = box.T; y < lowerFrom; ++y) row(y, rightFrom, kAll, true);
    for (i64 y = lowerFrom; y < box.B; ++y) row(y, rightPast, kAll, false);
    for (i64 y = box.B - 1; y >= lowerPast; --y) row(y, -kAll, rightPast - 1, false);
    for (i64 y = lowerPast - 1; y >= box.T; --y) row(y, -kAll, rightFrom - 1, true);
}

void DrawShape(Bitmap& bmp, Box box, bool ellipse) {
    if (box.Empty() || bmp.Empty()) return;
    const DrawState& st = bmp.State();
    Ink brush(bmp, st.Brush.Color, st.Pen.Mode);
    BrushStyle brushStyle = st.Brush.Style;
    i64 h = bmp.Height();
    auto visibleRows = [&](const Box& b, auto&& each) {
        for (i64 y = std::max<i64>(b.T, 0); y < std::min(b.B, h); ++y) each(y);
    };
    if (st.Pen.Style == PenStyle::Clear) {
        Shape s(box, ellipse);
        visibleRows(box, [&](i64 y) {
            i64 xl, xr;
            if (s.Span(y, xl, xr)) BrushRun(bmp, brush, brushStyle, y, xl, xr);
        });
        return;
    }
    Ink pen(bmp, st.Pen.Color, st.Pen.Mode);
    i64 width = PenWidth(st.Pen);
    if (width == 1) {
        Shape s(box, ellipse);
        if (IsDashed(st.Pen.Style)) {
            visibleRows(box, [&](i64 y) {
                i64 il, ir;
                if (s.Inner(y, il, ir)) BrushRun(bmp, brush, brushStyle, y, il, ir);
            });
            std::optional<Ink> gap;
            if (brushStyle == BrushStyle::Solid) gap.emplace(bmp, st.Brush.Color, st.Pen.Mode);
            DashedOutline(bmp, s, st.Pen.Style, pen, gap ? &*gap : nullptr);
            return;
        }
        visibleRows(box, [&](i64 y) {
            i64 xl, xr, il = 0, ir = -1;
            if (!s.Span(y, xl, xr)) return;
            bool inner = s.Inner(y, il, ir);
            OutlineRow(bmp, y, xl, xr, inner, il, ir, pen, brush, brushStyle);
        });
        return;
    }
    // A wide outline: the shape of an outer box less the shape of that box shrunk by the width.
    Box outer = box;
    if (st.Pen.Style != PenStyle::InsideFrame)
        outer = {box.L - width / 2, box.T - width / 2, box.R + (width - 1) / 2,
                 box.B + (width - 1) / 2};
    Shape so(outer, ellipse);
    Shape si({outer.L + width, outer.T + width, outer.R - width, outer.B - width}, ellipse);
    visibleRows(outer, [&](i64 y) {
        i64 xl, xr, il = 0, ir = -1;
        if (!so.Span(y, xl, xr)) return;
        bool inner = si.Span(y, il, ir);
        OutlineRow(bmp, y, xl, xr, inner, il, ir, pen, brush, brushStyle);
    });
}

// --- flood fill ---------------------------------------------------------------------------------

// Span fill: pop a seed run, widen it to the whole run of open pixels in its row, claim that, and
// push every open run found in the rows above and below within the claimed columns. Claims take
// whole runs, so a seed run whose first pixel is closed was taken whole by another. A seed
// remembers the run it came from, whose pixels are already claimed, so the row back towards it is
// scanned only where the new run reaches past it.
// `open(row, x, y)` tells whether a pixel is still to be filled; `claim(row, y, a, b)` fills
// columns a .. b of row y and must make them closed.
template <class Open, class Claim>
void SpanFill(Bitmap& bmp, int x, int y, Open open, Claim claim) {
    struct Seed {
        int X0, X1, Y;
        int Dir;    // +1 when the seed lies below the run it came from, -1 above, 0 for the first
        int PA, PB; // that run's columns
    };
    int w = bmp.Width(), h = bmp.Height();
    std::vector<Seed> seeds{{x, x, y, 0, 0, -1}};
    auto scan = [&](int ny, int from, int to, int dir, int a, int b) {
        const std::uint8_t* next = bmp.ScanLine(ny);
        for (int i = from; i <= to; ++i) {
            if (!open(next, i, ny)) continue;
            int start = i;
            while (i < to && open(next, i + 1, ny)) ++i;
            seeds.push_back({start, i, ny, dir, a, b});
        }
    };
    while (!seeds.empty()) {
        Seed s = seeds.back();
        seeds.pop_back();
        std::uint8_t* row = bmp.ScanLine(s.Y);
        if (!open(row, s.X0, s.Y)) continue;
        int a = s.X0, b = s.X1;
        while (a > 0 && open(row, a - 1, s.Y)) --a;
        while (b < w - 1 && open(row, b + 1, s.Y)) ++b;
        claim(row, s.Y, a, b);
        for (int dir : {-1, 1}) {
            int ny = s.Y + dir;
            if (ny < 0 || ny >= h) continue;
            if (dir == -s.Dir) {
                // Back towards the parent run: only past its ends.
                scan(ny, a, std::min(b, s.PA - 1), dir, a, b);
                scan(ny, std::max(a, s.PB + 1), b, dir, a, b);
            } else {
                scan(ny, a, b, dir, a, b);
            }
        }
    }
}

// --- drawing a bitmap onto another --------------------------------------------------------------

struct Overlap {
    int SrcX, SrcY, DstX, DstY, W, H;
};

bool Clip(const Bitmap& dst, int x, int y, const Bitmap& src, Overlap& o) {
    i64 x0 = std::max<i64>(x, 0), y0 = std::max<i64>(y, 0);
    i64 x1 = std::min<i64>(static_cast<i64>(x) + src.Width(), dst.Width());
    i64 y1 = std::min<i64>(static_cast<i64>(y) + src.Height(), dst.Height());
    if (x1 <= x0 || y1 <= y0) return false;
    o = {static_cast<int>(x0 - x), static_cast<int>(y0 - y),  static_cast<int>(x0),
         static_cast<int>(y0),     static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

constexpr std::uint32_t kSkip = 0xFFFFFFFFu; // no raw value of any format

// Pixel by pixel through a map from source raw values to target raw values (kSkip leaves the
// pixel out, where the map may give it).
// One row's run of w pixels; plain values only, so that the byte stores, which may alias
// anything, make the compiler read nothing again for every pixel.
template <class S, class D, bool MaySkip, class Map>
void MapRow(const std::uint8_t* s, std::uint8_t* d, int sx, int dx, int w, Map map) {
    for (int i = 0; i < w; ++i) {
        std::uint32_t v = map(S::Get(s, sx + i));
        if (!MaySkip || v != kSkip) D::Set(d, dx + i, v);
    }
}

template <bool MaySkip = true, class Map>
void MapPixels(const Bitmap& src, Bitmap& dst, const Overlap& o, Map map) {
    WithAccess(src.Format(), [&](auto sa) {
        WithAccess(dst.Format(), [&](auto da) {
            for (int j = 0; j < o.H; ++j)
                MapRow<decltype(sa), decltype(da), MaySkip>(
                    src.ScanLine(o.SrcY + j), dst.ScanLine(o.DstY + j), o.SrcX, o.DstX, o.W, map);
        });
    });
}

void DrawBitmap(Bitmap& dst, int x, int y, const Bitmap& src, const TColor* transparent) {
    if (&src == &dst) {
        Bitmap copy = src;
        DrawBitmap(dst, x, y, copy, transparent);
        return;
    }
    Overlap o;
    if (dst.Empty() || src.Empty() || !Clip(dst, x, y, src, o)) return;
    PixelFormat sf = src.Format(), df = dst.Format();
    bool sameRaw = (sf == df && src.GetPalette() == dst.GetPalette()) || (IsBgr(sf) && IsBgr(df));
    // The raw value of the transparent colour in the source, when the source holds it exactly.
    std::uint32_t skipRaw = kSkip;
    if (transparent && !IsIndexed(sf)) {
        std::uint32_t v = src.PixelValue(*transparent);
        if (src.ValueColor(v) == *transparent) skipRaw = v;
    }
    if (sameRaw && !IsIndexed(sf)) {
        if (!transparent && sf == df && BitsPerPixel(sf) >= 8) {
            std::size_t bytes = static_cast<std::size_t>(BitsPerPixel(sf) / 8);
            for (int j = 0; j < o.H; ++j)
                std::memcpy(dst.ScanLine(o.DstY + j) + bytes * o.DstX,
                            src.ScanLine(o.SrcY + j) + bytes * o.SrcX, bytes * o.W);
            return;
        }
        if (skipRaw == kSkip)
            MapPixels(src, dst, o, [](std::uint32_t v) { return v; });
        else
            MapPixels(src, dst, o, [skipRaw](std::uint32_t v) { return v == skipRaw ? kSkip : v; });
        return;
    }
    // Indexed sources, and 15- and 16-bit ones over a large area: every source value converted
    // once.
    bool packed = sf == PixelFormat::Bit15 || sf == PixelFormat::Bit16;
    std::optional<PaletteMatcher> matcher;
    if (IsIndexed(df) && !dst.GetPalette().empty()) matcher.emplace(dst.GetPalette());
    // Pictures repeat their colours: a small cache in front of the nearest-colour match.
    struct Cached {
        TColor Color = 0xFFFFFFFFu;
        std::uint32_t Value = 0;
    };
    std::vector<Cached> cache(matcher ? 4096 : 0);
    auto target = [&](TColor c) -> std::uint32_t {
        if (!matcher) return dst.PixelValue(c);
        Cached& e = cache[(c ^ (c >> 12) ^ (c >> 20)) & 4095];
        if (e.Color != c) e = {c, matcher->Match(c)};
        return e.Value;
    };
    if (IsIndexed(sf) || (packed && static_cast<i64>(o.W) * o.H > 4 * 65536)) {
        unsigned count = 1u << (packed ? 16 : src.BitsPerPixel());
        std::vector<std::uint32_t> table(count);
        for (unsigned i = 0; i < count; ++i) {
            TColor c = src.ValueColor(i);
            if (transparent && c == *transparent)
                table[i] = kSkip;
            else
                table[i] = sameRaw ? i : target(c);
        }
        const std::uint32_t* values = table.data();
        auto look = [values](std::uint32_t v) { return values[v]; };
        if (transparent)
            MapPixels(src, dst, o, look);
        else
            MapPixels<false>(src, dst, o, look);
        return;
    }
    // Any other source: the colours of each row, then the target's values.
    std::vector<TColor> line(static_cast<std::size_t>(src.Width()));
    WithAccess(df, [&](auto da) {
        using D = decltype(da);
        for (int j = 0; j < o.H; ++j) {
            src.ReadRow(o.SrcY + j, line.data());
            std::uint8_t* d = dst.ScanLine(o.DstY + j);
            for (int i = 0; i < o.W; ++i) {
                TColor c = line[static_cast<std::size_t>(o.SrcX + i)];
                if (!transparent || c != *transparent) D::Set(d, o.DstX + i, target(c));
            }
        }
    });
}

} // namespace

void Canvas::LineTo(int x, int y) {
    DrawState& st = FBitmap.State();
    Point from = st.PenPos;
    st.PenPos = {x, y};
    if (st.Pen.Style == PenStyle::Clear || FBitmap.Empty()) return;
    i64 x0 = ClampCoord(from.X), y0 = ClampCoord(from.Y), x1 = ClampCoord(x), y1 = ClampCoord(y);
    Ink pen(FBitmap, st.Pen.Color, st.Pen.Mode);
    i64 width = PenWidth(st.Pen);
    if (width > 1) {
        WideLine(FBitmap, x0, y0, x1, y1, width, pen);
        return;
    }
    std::optional<Ink> gap;
    if (IsDashed(st.Pen.Style) && st.Brush.Style == BrushStyle::Solid)
        gap.emplace(FBitmap, st.Brush.Color, st.Pen.Mode);
    ThinLine(FBitmap, x0, y0, x1, y1, st.Pen.Style, pen, gap ? &*gap : nullptr);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
    DrawShape(FBitmap, NormalBox(x1, y1, x2, y2), false);
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
    DrawShape(FBitmap, NormalBox(x1, y1, x2, y2), true);
}

void Canvas::FillRect(int x1, int y1, int x2, int y2) {
    Box b = NormalBox(x1, y1, x2, y2);
    if (b.Empty() || FBitmap.Empty()) return;
    const BrushState& brush = FBitmap.State().Brush;
    Ink ink(FBitmap, brush.Color, PenMode::Copy);
    for (i64 y = std::max<i64>(b.T, 0); y < std::min<i64>(b.B, FBitmap.Height()); ++y)
        BrushRun(FBitmap, ink, brush.Style, y, b.L, b.R - 1);
}

void Canvas::FloodFill(int x, int y, TColor color) {
    Bitmap& bmp = FBitmap;
    if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
    const BrushState brush = bmp.State().Brush;
    if (brush.Style == BrushStyle::Clear) return;
    // Which raw values have exactly the colour: a table for the indexed formats (a palette may
    // hold a colour twice), one value otherwise.
    bool table[256] = {};
    std::uint32_t target = kSkip;
    bool indexed = IsIndexed(bmp.Format());
    if (indexed) {
        for (unsigned i = 0; i < (1u << bmp.BitsPerPixel()); ++i)
            table[i] = bmp.ValueColor(i) == color;
    } else {
        std::uint32_t v = bmp.PixelValue(color);
        if (bmp.ValueColor(v) != color) return;
        target = v;
    }
    auto matches = [&](std::uint32_t raw) { return indexed ? table[raw] : raw == target; };
    if (!matches(bmp.RawPixel(x, y))) return;
    Ink ink(bmp, brush.Color, PenMode::Copy);
    std::uint32_t fill = bmp.PixelValue(brush.Color & 0xFFFFFF);
    WithAccess(bmp.Format(), [&](auto a) {
        using A = decltype(a);
        if (brush.Style == BrushStyle::Solid && !matches(fill)) {
            // Painted pixels no longer match: the picture itself marks what is done.
            SpanFill(
                bmp, x, y,
                [&](const std::uint8_t* row, int px, int) { return matches(A::Get(row, px)); },
                [&](std::uint8_t*, int py, int pa, int pb) { ink.Run(bmp, py, pa, pb); });
            return;
        }
        // A hatch, or a fill colour that still matches: one bit a pixel marks what is done.
        std::size_t w = static_cast<std::size_t>(bmp.Width());
        std::vector<std::uint64_t> done((w * static_cast<std::size_t>(bmp.Height()) + 63) / 64);
        auto isDone = [&](int px, int py) {
            std::size_t i = static_cast<std::size_t>(py) * w + static_cast<std::size_t>(px);
            return (done[i >> 6] >> (i & 63)) & 1;
        };
        SpanFill(
            bmp, x, y,
            [&](const std::uint8_t* row, int px, int py) {
                return !isDone(px, py) && matches(A::Get(row, px));
            },
            [&](std::uint8_t* row, int py, int pa, int pb) {
                for (int px = pa; px <= pb; ++px) {
                    std::size_t i = static_cast<std::size_t>(py) * w + static_cast<std::size_t>(px);
                    done[i >> 6] |= std::uint64_t(1) << (i & 63);
                    if (HatchAt(brush.Style, px, py)) A::Set(row, px, fill);
                }
            });
    });
}

void Canvas::Draw(int x, int y, const Bitmap& source) {
    DrawBitmap(FBitmap, x, y, source, nullptr);
}

void Canvas::Draw(int x, int y, const Bitmap& source, TColor transparent) {
    DrawBitmap(FBitmap, x, y, source, &transparent);
}

void ForEachOutlineRun(int width, int height, const Rect& r, bool ellipse,
                       const std::function<void(int y, int x0, int x1)>& run) {
    const Shape shape(NormalBox(r.Left, r.Top, r.Right, r.Bottom), ellipse);
    const Box& box = shape.Bounds();
    auto clipped = [&](i64 y, i64 a, i64 b) {
        a = std::max<i64>(a, 0);
        b = std::min<i64>(b, width - 1);
        if (a <= b) run(static_cast<int>(y), static_cast<int>(a), static_cast<int>(b));
    };
    for (i64 y = std::max<i64>(box.T, 0); y < std::min<i64>(box.B, height); ++y) {
        i64 xl, xr, il, ir;
        if (!shape.Span(y, xl, xr)) continue;
        if (!shape.Inner(y, il, ir)) {
            clipped(y, xl, xr);
            continue;
        }
        clipped(y, xl, std::max(il, xl) - 1);
        clipped(y, std::min(ir, xr) + 1, xr);
    }
}

} // namespace rasto
