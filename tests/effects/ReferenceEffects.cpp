/*
 * Applies simple pixel effects to bitmaps and selects one of them by its command name. Most
 * effects take a const source, copy it or allocate a rotated bitmap, write the result there and
 * return it, so reads never see pixels already changed; Noise and Draw instead modify the bitmap
 * passed to them. Command looks the name up in a table whose small adapters give every effect the
 * same signature and decide whether the result replaces the picture or is drawn over it.
 */
#include "ReferenceEffects.h"

#include "raster/Canvas.h"
#include "raster/Error.h"

#include <stdexcept>

namespace rasto::reference {

namespace {

// Only the sign of step counts: each byte moves by one, and a step of 0 gives a plain copy. It
// works on raw scan lines across the full RowStride, so any padding bytes in a row are stepped
// too.
Bitmap StepBytes(const Bitmap& source, int step) {
    if (source.Height() == 0) throw Error(kScanLineRangeText);
    Bitmap k = source;
    for (int y = 0; y < k.Height(); ++y) {
        std::uint8_t* row = k.ScanLine(y);
        for (std::size_t i = 0; i < k.RowStride(); ++i) {
            // The limits stop wraparound: 255 stays 255 here instead of becoming 0, and 0 stays 0
            // below.
            if (step > 0 && row[i] < 255) ++row[i];
            if (step < 0 && row[i] > 0) --row[i];
        }
    }
    return k;
}

template <typename F> Bitmap MapColors(const Bitmap& source, F f) {
    Bitmap k = source;
    for (int x = 0; x < k.Width(); ++x)
        for (int y = 0; y < k.Height(); ++y) k.SetPixel(x, y, f(k.Pixel(x, y)));
    return k;
}

// Dividing as double keeps the fraction for Round: a sum of 10 over 4 samples passes 2.5, where
// integer division would already have cut it to 2.
unsigned Mean(unsigned sum, int n) {
    return static_cast<unsigned>(Round(sum / double(n)));
}

// N is deduced from both offset arrays, so they must have equal length. The centre pixel counts
// only if the offsets include (0, 0).
template <int N> Bitmap Average(const Bitmap& source, const int (&dx)[N], const int (&dy)[N]) {
    Bitmap k = source;
    for (int x = 0; x < k.Width(); ++x)
        for (int y = 0; y < k.Height(); ++y) {
            unsigned r = 0, g = 0, b = 0;
            for (int i = 0; i < N; ++i) {
                // Reads source, not k, so averaged neighbours don't feed into later pixels. At the
                // borders the coordinates reach -1 or the width or height, so the edge result
                // depends on what Pixel returns there.
                TColor c = source.Pixel(x + dx[i], y + dy[i]);
                r += GetRValue(c);
                g += GetGValue(c);
                b += GetBValue(c);
            }
            k.SetPixel(x, y, RGB(Mean(r, N), Mean(g, N), Mean(b, N)));
        }
    return k;
}

} // namespace

Bitmap Light(const Bitmap& source) {
    return StepBytes(source, 1);
}
Bitmap Dark(const Bitmap& source) {
    return StepBytes(source, -1);
}

Bitmap Negative(const Bitmap& source) {
    return MapColors(source, [](TColor c) {
        return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
    });
}
Bitmap RemoveRed(const Bitmap& source) {
    return MapColors(source, [](TColor c) { return RGB(0, GetGValue(c), GetBValue(c)); });
}
Bitmap RemoveGreen(const Bitmap& source) {
    return MapColors(source, [](TColor c) { return RGB(GetRValue(c), 0, GetBValue(c)); });
}
Bitmap RemoveBlue(const Bitmap& source) {
    return MapColors(source, [](TColor c) { return RGB(GetRValue(c), GetGValue(c), 0); });
}

// Paints count + 1 random pixels, so a count of 0 still paints one; positions may repeat. A
// negative count does nothing.
void Noise(Bitmap& bitmap, std::int32_t count, RandomGenerator& random) {
    if (count < 0) return;
    auto w = static_cast<std::uint32_t>(bitmap.Width());
    auto h = static_cast<std::uint32_t>(bitmap.Height());
    // The 64-bit counter lets the loop end even when count is the largest 32-bit value.
    for (std::int64_t i = 0; i <= count; ++i) {
        // The order of the draws (blue, green, red, y, x) is part of the result: swapping them
        // changes the picture for the same random sequence.
        std::uint32_t b = random.Next(255);
        std::uint32_t g = random.Next(255);
        std::uint32_t r = random.Next(255);
        std::uint32_t y = random.Next(h);
        std::uint32_t x = random.Next(w);
        bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), RGB(r, g, b));
    }
}

Bitmap Blur(const Bitmap& source) {
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    return Average(source, dx, dy);
}

Bitmap BlurMore(const Bitmap& source) {
    static const int dx[8] = {1, -1, 0, 0, 1, -1, -1, 1}, dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    return Average(source, dx, dy);
}

Bitmap OldTV(const Bitmap& source) {
    Bitmap k = source;
    for (int x = 0; x < k.Width(); ++x)
        for (int y = 0; y < k.Height(); ++y) {
            // Red stays in place, green comes from the right neighbour and blue from the left,
            // which shifts the colour channels apart.
            TColor r = source.Pixel(x, y), g = source.Pixel(x + 1, y), b = source.Pixel(x - 1, y);
            k.SetPixel(x, y, RGB(GetRValue(r), GetGValue(g), GetBValue(b)));
        }
    return k;
}

Bitmap HorizontalLines(const Bitmap& source, std::uint8_t spacing, TColor color) {
    Bitmap k = source;
    int p = 0;
    do {
        for (int x = 0; x < k.Width(); ++x) k.SetPixel(x, p, color);
        // spacing is promoted to int before the addition, so 255 advances by 256 rather than
        // wrapping to 0 and looping forever. A spacing of 1 colours rows 0, 2, 4.
        p += spacing + 1;
    } while (p < k.Height());
    return k;
}

Bitmap VerticalLines(const Bitmap& source, std::uint8_t spacing, TColor color) {
    Bitmap k = source;
    int p = 0;
    do {
        for (int y = 0; y < k.Height(); ++y) k.SetPixel(p, y, color);
        p += spacing + 1;
    } while (p < k.Width());
    return k;
}

Bitmap FlipVertical(const Bitmap& source) {
    Bitmap k = source;
    int h = k.Height();
    // Reading from source matters: within k, the upper rows would already be overwritten when the
    // lower half needs them.
    for (int x = 0; x < k.Width(); ++x)
        for (int y = 0; y < h; ++y) k.SetPixel(x, y, source.Pixel(x, h - 1 - y));
    return k;
}

Bitmap FlipHorizontal(const Bitmap& source) {
    Bitmap k = source;
    int w = k.Width();
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < k.Height(); ++y) k.SetPixel(x, y, source.Pixel(w - 1 - x, y));
    return k;
}

Bitmap RotateLeft90(const Bitmap& source) {
    int w = source.Width(), h = source.Height();
    Bitmap k(h, w, PixelFormat::Device);
    // For a 3 by 2 source the result is 2 by 3: the top right pixel (2, 0) lands at (0, 0), and
    // (0, 0) at (0, 2).
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) k.SetPixel(y, w - 1 - x, source.Pixel(x, y));
    return k;
}

Bitmap RotateRight90(const Bitmap& source) {
    int w = source.Width(), h = source.Height();
    Bitmap k(h, w, PixelFormat::Device);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) k.SetPixel(h - 1 - y, x, source.Pixel(x, y));
    return k;
}

void Draw(Bitmap& target, const Bitmap& source) {
    Canvas(target).Draw(0, 0, source);
}

namespace {

template <Bitmap (*Routine)(const Bitmap&)>
void Replace(Bitmap& picture, TColor, RandomGenerator&) {
    // Routine finishes its own bitmap before Assign runs, so picture can be both input and
    // destination. Its size may change, as with the rotations.
    picture.Assign(Routine(picture));
}

template <Bitmap (*Routine)(const Bitmap&)>
void DrawOnto(Bitmap& picture, TColor, RandomGenerator&) {
    Draw(picture, Routine(picture));
}

void NoiseThroughWhite(Bitmap& picture, TColor, RandomGenerator& random) {
    Bitmap t(picture.Width(), picture.Height());
    Draw(t, picture);
    Noise(t, 6000, random);
    Draw(picture, t);
}

template <Bitmap (*Routine)(const Bitmap&, std::uint8_t, TColor)>
void LinesInPen(Bitmap& picture, TColor pen, RandomGenerator&) {
    picture.Assign(Routine(picture, 1, pen));
}

const struct {
    const char* CliName;
    void (*Run)(Bitmap& picture, TColor pen, RandomGenerator& random);
} kCommands[] = {
    {"blur", Replace<Blur>},
    {"blur-more", Replace<BlurMore>},
    {"noise", NoiseThroughWhite},
    {"light", DrawOnto<Light>},
    {"dark", DrawOnto<Dark>},
    {"negative", Replace<Negative>},
    {"remove-red", Replace<RemoveRed>},
    {"remove-green", Replace<RemoveGreen>},
    {"remove-blue", Replace<RemoveBlue>},
    {"flip-vertical", Replace<FlipVertical>},
    {"flip-horizontal", Replace<FlipHorizontal>},
    {"old-tv", Replace<OldTV>},
    {"rotate-left", Replace<RotateLeft90>},
    {"rotate-right", Replace<RotateRight90>},
    {"hlines", LinesInPen<HorizontalLines>},
    {"vlines", LinesInPen<VerticalLines>},
};

} // namespace

void Command(const std::string& cliName, Bitmap& picture, TColor pen, RandomGenerator& random) {
    for (const auto& c : kCommands)
        if (cliName == c.CliName) return c.Run(picture, pen, random);
    throw std::invalid_argument(cliName);
}

} // namespace rasto::reference
