// The canvas's whole-picture passes on a 1000 x 1000 picture: the surface flood fill and drawing
// one bitmap onto another, each beside a plain copy of the same bytes.
#include "raster/Canvas.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace rasto;

namespace {

constexpr int kSide = 1000;

// Both buffers exist before the loop, unlike in the shared bench PlainCopy, so only the copy is
// timed. That suits the passes below, which write into a bitmap that is already there.
void PlainCopy(benchmark::State& state, PixelFormat f) {
    std::size_t bytes = RowBytes(kSide, BitsPerPixel(f)) * kSide;
    std::vector<std::uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        // The same bytes go to the same buffer each pass; the barrier keeps the compiler from
        // dropping a copy as redundant.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

Bitmap White(PixelFormat f) {
    Bitmap bmp(kSide, kSide, f);
    FillBitmap(bmp, clWhite);
    return bmp;
}

// Each pass fills the whole picture; the next pass starts from the colour the last one left.
void FloodFillWhole(benchmark::State& state, PixelFormat f, BrushStyle style) {
    Bitmap bmp = White(f);
    Canvas c(bmp);
    // The style is set once and holds for the whole run; only the colour changes from pass to
    // pass.
    c.Brush().Style = style;
    TColor colours[2] = {clBlack, clWhite};
    int i = 0;
    for (auto _ : state) {
        if (style != BrushStyle::Solid) {
            // A hatch leaves most of the picture as it was: start each pass from white again.
            state.PauseTiming();
            FillBitmap(bmp, clWhite);
            state.ResumeTiming();
        }
        // For a solid brush, i flips between 0 and 1, so consecutive passes paint in different
        // colours.
        c.Brush().Color = style == BrushStyle::Solid ? colours[i ^= 1] : clBlack;
        // The surface colour is read again each pass, since the fill before may have changed it.
        // The seed is the middle pixel, (500, 500).
        c.FloodFill(kSide / 2, kSide / 2, c.GetPixel(kSide / 2, kSide / 2));
        benchmark::DoNotOptimize(bmp.Bits());
    }
    // The whole buffer is counted even for a hatch, which changes only some of its pixels.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bmp.ByteSize()));
}

// Walls of one pixel every 4 columns, each open at alternate ends: one winding region of many
// short spans.
void FloodFillCorridor(benchmark::State& state, PixelFormat f) {
    Bitmap bmp = White(f);
    // Walls stand at x = 3, 7, ... 999, leaving corridors 3 pixels wide. At x = 3, x / 4 is 0, so
    // the gap is at y = 999; at x = 7 it is 1, so the gap is at y = 0. From (0, 0) the region
    // therefore runs down, through the gap, up, and so on.
    for (int x = 3; x < kSide; x += 4)
        for (int y = 0; y < kSide; ++y)
            if (y != ((x / 4) % 2 ? 0 : kSide - 1)) bmp.SetPixel(x, y, clBlack);
    Canvas c(bmp);
    // Neither colour may be the walls' black: a fill in black would merge with them and the next
    // pass would no longer find the corridor.
    TColor colours[2] = {clRed, clWhite};
    int i = 0;
    for (auto _ : state) {
        c.Brush().Color = colours[i ^= 1];
        c.FloodFill(0, 0, c.GetPixel(0, 0));
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bmp.ByteSize()));
}

// Source and target are the same size and meet at (0, 0), so a draw spans the whole target. Where
// `from` and `to` differ, the timing includes the conversion of the pixels.
void DrawWhole(benchmark::State& state, PixelFormat from, PixelFormat to, bool transparent) {
    Bitmap src = rasto::bench::Photo(kSide, kSide, from);
    // The target is not reset between passes: each draws the same source at the same place.
    Bitmap dst = White(to);
    Canvas c(dst);
    // Looked up once, outside the timing; only the transparent case passes it on.
    TColor skip = BottomLeftColor(src);
    for (auto _ : state) {
        if (transparent)
            c.Draw(0, 0, src, skip);
        else
            c.Draw(0, 0, src);
        benchmark::DoNotOptimize(dst.Bits());
    }
    // Counts the target's bytes, not the source's: bit8_onto_device is to be read against the
    // device copy, and device_onto_bit8 against the bit8 one.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dst.ByteSize()));
}

} // namespace

// The second argument becomes the name's suffix, as in PlainCopy/device, and the rest are passed
// after the state.
BENCHMARK_CAPTURE(PlainCopy, device, PixelFormat::Device)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCopy, bit8, PixelFormat::Bit8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCopy, bit1, PixelFormat::Bit1)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(FloodFillWhole, device, PixelFormat::Device, BrushStyle::Solid)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FloodFillWhole, bit24, PixelFormat::Bit24, BrushStyle::Solid)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FloodFillWhole, bit8, PixelFormat::Bit8, BrushStyle::Solid)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FloodFillWhole, bit1, PixelFormat::Bit1, BrushStyle::Solid)
    ->Unit(benchmark::kMillisecond);
// The one case with a hatch, and so the one that pauses the clock to whiten the picture.
BENCHMARK_CAPTURE(FloodFillWhole, device_hatch, PixelFormat::Device, BrushStyle::DiagCross)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FloodFillCorridor, device, PixelFormat::Device)->Unit(benchmark::kMillisecond);

// Labels read source_onto_target, in the order of the two formats; the last argument selects the
// transparent draw.
BENCHMARK_CAPTURE(DrawWhole, device_onto_device, PixelFormat::Device, PixelFormat::Device, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWhole, device_onto_device_transparent, PixelFormat::Device,
                  PixelFormat::Device, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWhole, bit24_onto_device, PixelFormat::Bit24, PixelFormat::Device, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWhole, bit8_onto_device, PixelFormat::Bit8, PixelFormat::Device, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWhole, device_onto_bit8, PixelFormat::Device, PixelFormat::Bit8, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWhole, bit16_onto_device, PixelFormat::Bit16, PixelFormat::Device, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawWhole, bit1_onto_bit1, PixelFormat::Bit1, PixelFormat::Bit1, false)
    ->Unit(benchmark::kMillisecond);
