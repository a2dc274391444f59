#include "TextTool.h"

#include "raster/Canvas.h"
#include "raster/Error.h"

#include <algorithm>
#include <limits>

namespace rasto {

namespace {

constexpr int kMargin = 5;

using i64 = std::int64_t;

// Offsets come from a text field and may be any 32-bit value, so positions are worked out in 64
// bits and brought near the bitmap before they reach the canvas; beyond that nothing shows.
int NearBitmap(i64 v) {
    constexpr i64 kReach = 4 * static_cast<i64>(kMaxImageSide);
    return static_cast<int>(std::clamp(v, -kReach, kReach));
}

// One line written at (x, y) as the canvas writes text: with a solid brush the text's box is
// painted first in the brush colour, then the letters go on top.
void WriteText(Bitmap& bmp, i64 x, i64 y, const TextOptions& o, TextExtent extent, TColor color,
               TextRenderer& renderer) {
    Canvas canvas(bmp);
    if (canvas.Brush().Style == BrushStyle::Solid)
        canvas.FillRect(NearBitmap(x), NearBitmap(y), NearBitmap(x + extent.Width),
                        NearBitmap(y + extent.Height));
    // Letters may reach a little past their box (italics, accents); a box further away than its
    // own height puts none of them on the bitmap.
    const i64 reach = extent.Height;
    if (x + extent.Width + reach <= 0 || y + extent.Height + reach <= 0 ||
        x - reach >= bmp.Width() || y - reach >= bmp.Height())
        return;
    renderer.Write(bmp, static_cast<int>(x), static_cast<int>(y), o.Font, o.Text, color);
}

} // namespace

std::optional<int> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    i64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<i64>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::string InvalidIntegerText(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message.append("' is not a valid integer value");
    return message;
}

TextPreview BuildTextPreview(const TextOptions& o, TextRenderer& renderer) {
    const TextExtent extent = renderer.Measure(o.Font, o.Text);
    const i64 width = std::max<i64>(extent.Width, 0) + 2 * kMargin;
    const i64 height = std::max<i64>(extent.Height, 0) + 2 * kMargin;
    if (!FitsImageLimits(width, height, BitsPerPixel(PixelFormat::Device)))
        throw Error(kTooLargeText);

    TextPreview preview;
    Bitmap& p = preview.Picture;
    p = Bitmap(static_cast<int>(width), static_cast<int>(height));
    Canvas canvas(p);
    canvas.Brush().Color = o.Background;
    canvas.Brush().Style = BrushStyle::Solid;
    canvas.FloodFill(0, 0, canvas.GetPixel(0, 0));

    if (o.Shadow) {
        const std::optional<int> dx = ParseInteger(o.ShadowX);
        if (!dx) throw Error(InvalidIntegerText(o.ShadowX));
        const std::optional<int> dy = ParseInteger(o.ShadowY);
        if (!dy) throw Error(InvalidIntegerText(o.ShadowY));
        WriteText(p, kMargin + i64(*dx), kMargin + i64(*dy), o, extent, o.ShadowColor, renderer);
        canvas.Brush().Style = BrushStyle::Clear;
    }
    WriteText(p, kMargin, kMargin, o, extent, o.TextColor, renderer);
    preview.Transparent = o.Transparent;
    return preview;
}

void DrawTextPreview(Bitmap& target, int x, int y, const TextPreview& preview) {
    Canvas canvas(target);
    if (preview.Transparent)
        canvas.Draw(x, y, preview.Picture, BottomLeftColor(preview.Picture));
    else
        canvas.Draw(x, y, preview.Picture);
}

} // namespace rasto
