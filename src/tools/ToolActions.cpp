// What each tool does to a picture.
#include "Tools.h"

#include "effects/VexBitmapEffects.h"
#include "raster/Canvas.h"
#include "raster/Numeric.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace rasto {

namespace {

// The box from the smaller to the larger corner, the larger excluded, widened by `margin`.
Rect Around(Point a, Point b, int margin) {
    return {std::min(a.X, b.X) - margin, std::min(a.Y, b.Y) - margin,
            std::max(a.X, b.X) + 1 + margin, std::max(a.Y, b.Y) + 1 + margin};
}

Rect Clipped(const Rect& r, const Bitmap& picture) {
    Rect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, picture.Width()),
           std::min(r.Bottom, picture.Height())};
    if (c.Right <= c.Left || c.Bottom <= c.Top) return {};
    return c;
}

// A line with the document's pen from the pen position; the rectangle it may touch.
Rect PenLine(Bitmap& picture, Point to) {
    const Point from = picture.State().PenPos;
    Canvas(picture).LineTo(to.X, to.Y);
    return Clipped(Around(from, to, picture.State().Pen.Width / 2 + 1), picture);
}

} // namespace

void SolidStyles(Bitmap& picture) {
    picture.State().Brush.Style = BrushStyle::Solid;
    picture.State().Pen.Style = PenStyle::Solid;
}

Rect PencilDot(Bitmap& picture, Point at, MouseButton button) {
    const DrawState& st = picture.State();
    if (button == MouseButton::Middle) return {};
    picture.SetPixel(at.X, at.Y, button == MouseButton::Left ? st.Pen.Color : st.Brush.Color);
    return Clipped(Around(at, at, 0), picture);
}

Rect StrokeTo(Bitmap& picture, Point to, std::uint8_t strokeButton) {
    PenState& pen = picture.State().Pen;
    switch (strokeButton) {
    case 0:
        return PenLine(picture, to);
    case 1: {
        const TColor saved = pen.Color;
        pen.Color = picture.State().Brush.Color;
        const Rect dirty = PenLine(picture, to);
        pen.Color = saved;
        return dirty;
    }
    default:
        // The middle button draws nothing; the pen stays where it was.
        return {};
    }
}

Rect EraseTo(Bitmap& picture, Point to, TColor penSwatch, TColor brushSwatch) {
    PenState& pen = picture.State().Pen;
    pen.Color = brushSwatch;
    const Rect dirty = PenLine(picture, to);
    pen.Color = penSwatch;
    return dirty;
}

Rect Spray(Bitmap& picture, Point at, int size, std::uint8_t strokeButton) {
    if (strokeButton > 1) return {};
    const auto n = static_cast<std::uint32_t>(std::max(size, 0) / 2);
    const DrawState& st = picture.State();
    const TColor color = strokeButton == 0 ? st.Pen.Color : st.Brush.Color;
    for (std::uint32_t i = 0; i <= n; ++i) {
        const int v = static_cast<int>(Random(n));
        const int h = static_cast<int>(Random(n));
        picture.SetPixel(at.X + h, at.Y + v, color);
        picture.SetPixel(at.X - h, at.Y - v, color);
        picture.SetPixel(at.X - h, at.Y + v, color);
        picture.SetPixel(at.X + h, at.Y - v, color);
    }
    return Clipped(Around(at, at, static_cast<int>(n)), picture);
}

void BallRoundTrip(Bitmap& picture) {
    const PixelFormat format = picture.Format();
    // Default-format and 24-bit pixels come back as they went.
    if (format == PixelFormat::Device || format == PixelFormat::Bit24 || picture.Empty()) return;
    if (format == PixelFormat::Bit32) {
        // Through a default-format strip of rows at a time, so no second whole picture is made.
        constexpr int kStrip = 64;
        Bitmap strip(picture.Width(), std::min(kStrip, picture.Height()));
        for (int top = 0; top < picture.Height(); top += kStrip) {
            Canvas(strip).Draw(0, -top, picture);
            // Rows of the last strip past the picture's end are clipped away.
            Canvas(picture).Draw(0, top, strip);
        }
        return;
    }
    // Up to 16 bits a pixel: every raw value once through the default format and back tells what
    // each becomes; the picture then takes its values from that table.
    const int count = 1 << picture.BitsPerPixel();
    const int w = std::min(count, 256), h = count / w;
    Bitmap values(w, h, format);
    values.SetPalette(picture.GetPalette());
    for (int i = 0; i < count; ++i) values.SetRawPixel(i % w, i / w, static_cast<std::uint32_t>(i));
    Bitmap device(w, h);
    Canvas(device).Draw(0, 0, values);
    Canvas(values).Draw(0, 0, device);
    std::vector<std::uint32_t> table(static_cast<std::size_t>(count));
    bool same = true;
    for (int i = 0; i < count; ++i) {
        table[static_cast<std::size_t>(i)] = values.RawPixel(i % w, i / w);
        same = same && table[static_cast<std::size_t>(i)] == static_cast<std::uint32_t>(i);
    }
    if (same) return;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetRawPixel(x, y, table[picture.RawPixel(x, y)]);
}

Rect BallAt(Ball ball, Bitmap& picture, Point at, int size, std::uint8_t strokeButton,
            TColor penSwatch, TColor brushSwatch) {
    if (strokeButton > 1) return {};
    // The largest disc spans at.X - size - 1 to at.X + size, and likewise down.
    const Rect area = Clipped(Around(at, at, size + 1), picture);
    if (area.Right <= area.Left) return {};
    Bitmap patch(area.Right - area.Left, area.Bottom - area.Top);
    Canvas(patch).Draw(-area.Left, -area.Top, picture);
    const int x = at.X - area.Left, y = at.Y - area.Top;
    const auto byte = static_cast<std::uint8_t>(size);
    if (ball == Ball::Grey) {
        if (strokeButton == 0)
            GreyBallDarkRim(x, y, patch, byte);
        else
            GreyBallLightRim(x, y, patch, byte);
    } else if (strokeButton == 0) {
        ColourBall(x, y, patch, byte, brushSwatch, penSwatch);
    } else {
        ColourBall(x, y, patch, byte, penSwatch, brushSwatch);
    }
    Canvas(picture).Draw(area.Left, area.Top, patch);
    return area;
}

void FillAt(Bitmap& picture, Point at) {
    SolidStyles(picture);
    BrushState& brush = picture.State().Brush;
    const TColor saved = brush.Color;
    brush.Color = picture.State().Pen.Color;
    Canvas(picture).FloodFill(at.X, at.Y, picture.Pixel(at.X, at.Y));
    brush.Color = saved;
}

TColor PickColor(const Bitmap& picture, Point at) {
    // Outside the picture the read gives FFFFFFFF, which no colour is: it is shown and passed on
    // as white.
    return picture.Pixel(at.X, at.Y) & 0xFFFFFF;
}

void CropTo(Bitmap& picture, const Rect& band) {
    const int w = std::abs(band.Right - band.Left), h = std::abs(band.Bottom - band.Top);
    Bitmap kept(w, h);
    Canvas(kept).Draw(-std::min(band.Left, band.Right), -std::min(band.Top, band.Bottom), picture);
    picture.SetSize(w, h);
    Canvas(picture).Draw(0, 0, kept);
}

std::string SteppedZoomText(const std::string& zoom, bool in) {
    const double z = ReadDecimal(zoom).value_or(1.0);
    return DecimalText(std::clamp(in ? z + 0.5 : z - 0.5, 0.5, 8.0));
}

// ---- the pixels under the rubber band ---------------------------------------------------------

void BandBackup::Make() {
    FRuns.clear();
    FPixels.clear();
    FMade = true;
}

void BandBackup::Release() {
    FRuns = {};
    FPixels = {};
    FMade = false;
}

void BandBackup::Save(const Bitmap& picture, const Rect& box, bool ellipse,
                      std::vector<Rect>& dirty) {
    FRuns.clear();
    FPixels.clear();
    ForEachOutlineRun(picture.Width(), picture.Height(), box, ellipse, [&](int y, int x0, int x1) {
        FRuns.push_back({y, x0, x1});
        for (int x = x0; x <= x1; ++x) FPixels.push_back(picture.RawPixel(x, y));
    });
    Cover(dirty);
}

void BandBackup::Restore(Bitmap& picture, std::vector<Rect>& dirty) {
    std::size_t i = 0;
    for (const Run& r : FRuns)
        for (int x = r.X0; x <= r.X1; ++x) picture.SetRawPixel(x, r.Y, FPixels[i++]);
    Cover(dirty);
    FRuns.clear();
    FPixels.clear();
}

// A few rectangles around the runs: for every stretch of rows, one around the first run of each
// row and one around the last, so that a large band repaints its outline and not its inside.
void BandBackup::Cover(std::vector<Rect>& dirty) const {
    constexpr int kRows = 32;
    std::size_t block = dirty.size();
    int blockTop = 0;
    auto widen = [](Rect& r, const Run& run) {
        r.Left = std::min(r.Left, run.X0);
        r.Right = std::max(r.Right, run.X1 + 1);
        r.Bottom = std::max(r.Bottom, run.Y + 1);
    };
    for (std::size_t i = 0; i < FRuns.size(); ++i) {
        const Run& run = FRuns[i];
        const bool first = i == 0 || FRuns[i - 1].Y != run.Y;
        const bool last = i + 1 == FRuns.size() || FRuns[i + 1].Y != run.Y;
        if (block == dirty.size() || run.Y >= blockTop + kRows) {
            block = dirty.size();
            blockTop = run.Y;
            dirty.push_back({run.X0, run.Y, run.X1 + 1, run.Y + 1});
            dirty.push_back({run.X0, run.Y, run.X1 + 1, run.Y + 1});
        }
        if (first) widen(dirty[block], run);
        if (last) widen(dirty[block + 1], run);
    }
}

} // namespace rasto
