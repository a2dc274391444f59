// GIF decode and encode of a 4000 x 3000 picture of 256 colours, each beside a plain copy of the
// same number of bytes, and the whole open (decode and draw over white) and save commands' codec
// work on bytes. The open runs beside the frame's indices decoded alone and beside the way that
// keeps them whole and draws them afterwards, each with its peak memory, for the file as saved
// and marked interlaced.
#include "document/Files.h"
#include "formats/GIFImage.h"
#include "raster/Bitmap.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace rasto;
using rasto::bench::PlainCopy;

namespace {

constexpr int kW = 4000, kH = 3000;

// Smooth shapes with some grain, as a photo reduced to 256 colours looks: runs of a few pixels,
// strings of a few indices.
Bitmap Picture8() {
    Bitmap bmp(kW, kH, PixelFormat::Bit8);
    std::uint32_t seed = 1;
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < kW; ++x) {
            seed = seed * 134775813u + 1u;
            double v =
                128 + 60 * std::sin(x / 97.0) * std::cos(y / 71.0) + 50 * std::sin((x + y) / 23.0);
            row[x] = static_cast<std::uint8_t>(static_cast<int>(v + (seed >> 30)) & 0xFF);
        }
    }
    return bmp;
}

const Bitmap& Source() {
    static const Bitmap bmp = Picture8();
    return bmp;
}

const std::vector<std::uint8_t>& GifFile() {
    static const std::vector<std::uint8_t> file = EncodePicture(FileKind::Gif, Source());
    return file;
}

// The same file marked interlaced: its data then fills the rows in the four passes, which the
// open decodes into the picture in that order and then moves into place.
const std::vector<std::uint8_t>& InterlacedGifFile() {
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> f = GifFile();
        f[22] |= 0x40; // the image descriptor's packed byte, behind the screen descriptor
        return f;
    }();
    return file;
}

// As many bytes as the decoded picture in the device format.
void BM_PlainCopyDevice(benchmark::State& state) {
    PlainCopy(state, RowBytes(kW, 32) * kH);
}

// As many bytes as the frame's indices.
void BM_PlainCopyIndices(benchmark::State& state) {
    PlainCopy(state, std::size_t(kW) * kH);
}

// Runs `decode` on the file (interlaced with argument 1) each pass, and reports the peak memory of
// the run in device pictures of kW x kH above what the process held before.
template <class Decode> void DecodeWithPeak(benchmark::State& state, Decode decode) {
    const auto& file = state.range(0) ? InterlacedGifFile() : GifFile();
    const long before = bench::PeakFromNow();
    for (auto _ : state) decode(file);
    bench::ReportPeak(state, before, static_cast<double>(RowBytes(kW, 32)) * kH);
    state.SetBytesProcessed(state.iterations() * std::int64_t(kW) * kH);
}

// The frame's indices alone, kept whole.
void BM_GifLoad(benchmark::State& state) {
    DecodeWithPeak(state, [](const std::vector<std::uint8_t>& file) {
        TGIFImage gif;
        gif.LoadFromStream(file);
        benchmark::DoNotOptimize(gif.Images().data());
    });
}

// The open: each row drawn onto the device picture as it is decoded.
void BM_GifOpen(benchmark::State& state) {
    DecodeWithPeak(state, [](const std::vector<std::uint8_t>& file) {
        Bitmap picture = DecodePicture(FileKind::Gif, file);
        benchmark::DoNotOptimize(picture.Bits());
    });
}

// The same picture the long way: the whole frame's indices first, then drawn over white.
void BM_GifOpenThroughIndices(benchmark::State& state) {
    DecodeWithPeak(state, [](const std::vector<std::uint8_t>& file) {
        TGIFImage gif;
        gif.LoadFromStream(file);
        Bitmap picture = DrawOverWhite(
            gif.Width(), gif.Height(), [&](Bitmap& target) { gif.Draw(target); },
            gif.CoversScreen() ? Covers::EveryPixel : Covers::Part);
        benchmark::DoNotOptimize(picture.Bits());
    });
}

void BM_GifSave8(benchmark::State& state) {
    const Bitmap& bmp = Source();
    std::size_t size = 0;
    for (auto _ : state) {
        auto file = EncodePicture(FileKind::Gif, bmp);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kW) * kH);
    state.counters["file_bytes"] = double(size);
}

void BM_GifSaveDevice(benchmark::State& state) {
    static const Bitmap device = DecodePicture(FileKind::Gif, GifFile());
    for (auto _ : state) {
        auto file = EncodePicture(FileKind::Gif, device);
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kW) * kH);
}

} // namespace

BENCHMARK(BM_PlainCopyIndices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifLoad)->ArgName("interlaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpen)->ArgName("interlaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpenThroughIndices)
    ->ArgName("interlaced")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifSave8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifSaveDevice)->Unit(benchmark::kMillisecond);
