#include "VexBitmapEffects.h"

#include "raster/Error.h"
#include "raster/Numeric.h"

namespace rasto {

namespace {

void Report(const Progress& progress, int done, int total) {
    if (progress) progress(done, total);
}

Bitmap StepBytes(const Bitmap& source, int step, const Progress& progress) {
    if (source.Height() == 0) throw Error(kScanLineRangeText);
    Bitmap k = source;
    for (int y = 0; y < k.Height(); ++y) {
        std::uint8_t* row = k.ScanLine(y);
        for (std::size_t i = 0; i < k.RowStride(); ++i) {
            if (step > 0 && row[i] < 255) ++row[i];
            if (step < 0 && row[i] > 0) --row[i];
        }
        Report(progress, y + 1, k.Height());
    }
    return k;
}

template <typename F> Bitmap MapColors(const Bitmap& source, F f, const Progress& progress) {
    Bitmap k = source;
    for (int y = 0; y < k.Height(); ++y) {
        for (int x = 0; x < k.Width(); ++x) k.SetPixel(x, y, f(k.Pixel(x, y)));
        Report(progress, y + 1, k.Height());
    }
    return k;
}

} // namespace

Bitmap Light(const Bitmap& source, const Progress& progress) {
    return StepBytes(source, 1, progress);
}
Bitmap Dark(const Bitmap& source, const Progress& progress) {
    return StepBytes(source, -1, progress);
}

Bitmap Negative(const Bitmap& source, const Progress& progress) {
    return MapColors(
        source, [](TColor c) { return ~c & 0xFFFFFFu; }, progress);
}
Bitmap RemoveRed(const Bitmap& source, const Progress& progress) {
    return MapColors(
        source, [](TColor c) { return c & 0xFFFF00u; }, progress);
}
Bitmap RemoveGreen(const Bitmap& source, const Progress& progress) {
    return MapColors(
        source, [](TColor c) { return c & 0xFF00FFu; }, progress);
}
Bitmap RemoveBlue(const Bitmap& source, const Progress& progress) {
    return MapColors(
        source, [](TColor c) { return c & 0x00FFFFu; }, progress);
}

void Noise(Bitmap& bitmap, std::int32_t count) {
    if (count < 0) return;
    auto w = static_cast<std::uint32_t>(bitmap.Width());
    auto h = static_cast<std::uint32_t>(bitmap.Height());
    for (std::int64_t i = 0; i <= count; ++i) {
        std::uint32_t b = Random(255), g = Random(255), r = Random(255);
        std::uint32_t y = Random(h), x = Random(w);
        bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), RGB(r, g, b));
    }
}

namespace {

template <int N>
Bitmap Average(const Bitmap& source, const int (&dx)[N], const int (&dy)[N],
               const Progress& progress) {
    Bitmap k = source;
    for (int y = 0; y < k.Height(); ++y) {
        for (int x = 0; x < k.Width(); ++x) {
            unsigned sr = 0, sg = 0, sb = 0;
            for (int i = 0; i < N; ++i) {
                TColor c = source.Pixel(x + dx[i], y + dy[i]);
                sr += c & 0xFF;
                sg += (c >> 8) & 0xFF;
                sb += (c >> 16) & 0xFF;
            }
            k.SetPixel(x, y,
                       RGB(static_cast<unsigned>(Round(sr / double(N))),
                           static_cast<unsigned>(Round(sg / double(N))),
                           static_cast<unsigned>(Round(sb / double(N)))));
        }
        Report(progress, y + 1, k.Height());
    }
    return k;
}

} // namespace

Bitmap Blur(const Bitmap& source, const Progress& progress) {
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    return Average(source, dx, dy, progress);
}

Bitmap BlurMore(const Bitmap& source, const Progress& progress) {
    static const int dx[8] = {1, -1, 0, 0, 1, -1, -1, 1}, dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    return Average(source, dx, dy, progress);
}

Bitmap OldTV(const Bitmap& source, const Progress& progress) {
    Bitmap k = source;
    for (int y = 0; y < k.Height(); ++y) {
        for (int x = 0; x < k.Width(); ++x) {
            TColor r = source.Pixel(x, y), g = source.Pixel(x + 1, y), b = source.Pixel(x - 1, y);
            k.SetPixel(x, y, RGB(GetRValue(r), GetGValue(g), GetBValue(b)));
        }
        Report(progress, y + 1, k.Height());
    }
    return k;
}

Bitmap HorizontalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                       const Progress& progress) {
    Bitmap k = source;
    for (int p = 0; p < k.Height(); p += spacing + 1)
        for (int x = 0; x < k.Width(); ++x) k.SetPixel(x, p, color);
    Report(progress, k.Height(), k.Height());
    return k;
}

Bitmap VerticalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                     const Progress& progress) {
    Bitmap k = source;
    for (int p = 0; p < k.Width(); p += spacing + 1)
        for (int y = 0; y < k.Height(); ++y) k.SetPixel(p, y, color);
    Report(progress, k.Height(), k.Height());
    return k;
}

Bitmap FlipVertical(const Bitmap& source, const Progress& progress) {
    Bitmap k = source;
    int h = k.Height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < k.Width(); ++x) k.SetPixel(x, y, source.Pixel(x, h - 1 - y));
        Report(progress, y + 1, h);
    }
    return k;
}

Bitmap FlipHorizontal(const Bitmap& source, const Progress& progress) {
    Bitmap k = source;
    int w = k.Width();
    for (int y = 0; y < k.Height(); ++y) {
        for (int x = 0; x < w; ++x) k.SetPixel(x, y, source.Pixel(w - 1 - x, y));
        Report(progress, y + 1, k.Height());
    }
    return k;
}

Bitmap RotateLeft90(const Bitmap& source, const Progress& progress) {
    int w = source.Width(), h = source.Height();
    Bitmap k(h, w, PixelFormat::Device);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) k.SetPixel(y, w - 1 - x, source.Pixel(x, y));
        Report(progress, y + 1, h);
    }
    return k;
}

Bitmap RotateRight90(const Bitmap& source, const Progress& progress) {
    int w = source.Width(), h = source.Height();
    Bitmap k(h, w, PixelFormat::Device);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) k.SetPixel(h - 1 - y, x, source.Pixel(x, y));
        Report(progress, y + 1, h);
    }
    return k;
}

} // namespace rasto
