// The three ball routines of the ball tools.
#include "VexBitmapEffects.h"

#include "raster/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace rasto {

namespace {

void Disc(Canvas& canvas, int x, int y, int n, TColor color) {
    canvas.Brush().Color = color;
    canvas.Ellipse(x - n - 1, y - n - 1, x + n + 1, y + n + 1);
}

// size + 1 grey discs; `grey(n)` gives the level of disc n.
template <class Grey> void GreyBall(int x, int y, Bitmap& bitmap, int size, Grey grey) {
    Canvas canvas(bitmap);
    for (int n = size; n >= 0; --n) {
        canvas.Brush().Style = BrushStyle::Solid;
        canvas.Pen().Style = PenStyle::Clear;
        const auto g = static_cast<unsigned>(grey(n));
        Disc(canvas, x, y, n, RGB(g, g, g));
    }
}

} // namespace

int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long q = std::llabs(p) / std::llabs(static_cast<long long>(c));
    const long long r = std::llabs(p) % std::llabs(static_cast<long long>(c));
    const long long magnitude = 2 * r >= std::llabs(static_cast<long long>(c)) ? q + 1 : q;
    return static_cast<int>(((p < 0) != (c < 0)) ? -magnitude : magnitude);
}

void GreyBallDarkRim(int x, int y, Bitmap& bitmap, std::uint8_t size) {
    if (size == 0) return;
    GreyBall(x, y, bitmap, size, [size](int n) { return 255 - (255 * n) / size; });
}

void GreyBallLightRim(int x, int y, Bitmap& bitmap, std::uint8_t size) {
    if (size == 0) return;
    GreyBall(x, y, bitmap, size, [size](int n) { return (255 * n) / size; });
    bitmap.State().Brush.Style = BrushStyle::Solid;
    bitmap.State().Pen.Style = PenStyle::Solid;
}

void ColourBall(int x, int y, Bitmap& bitmap, std::uint8_t size, TColor centre, TColor rim) {
    // The slider position arrives as one byte and is read as signed: above 127 it is negative and
    // paints nothing, which is why the slider stops at 127 for this tool.
    const int s = static_cast<std::int8_t>(size);
    const int d = std::max(s, 2) - 1;
    Canvas canvas(bitmap);
    canvas.Brush().Style = BrushStyle::Solid;
    canvas.Pen().Style = PenStyle::Clear;
    const auto channel = [d](unsigned c0, unsigned c1, int n) {
        return static_cast<unsigned>(static_cast<int>(c0) +
                                     MulDiv(n, static_cast<int>(c1) - static_cast<int>(c0), d));
    };
    for (int n = s - 1; n >= 0; --n)
        Disc(canvas, x, y, n,
             RGB(channel(GetRValue(centre), GetRValue(rim), n),
                 channel(GetGValue(centre), GetGValue(rim), n),
                 channel(GetBValue(centre), GetBValue(rim), n)));
    canvas.Brush().Style = BrushStyle::Solid;
    canvas.Pen().Style = PenStyle::Solid;
}

} // namespace rasto
