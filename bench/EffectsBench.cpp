// Every effect command's work on a 4000 x 3000 picture, beside a plain copy of the same bytes into
// a fresh bitmap (the floor any routine that returns a new picture pays), in the same run.
// Each figure carries the peak memory of its run (VmHWM, reset before the run) and that peak in
// pictures of the source's size above what was resident before it.
// 24 bits is the format of a photograph saved as BMP; device is the format of opened JPEG, GIF and
// PCX pictures and of every rotated one; 8 bits takes the palette paths.
#include "effects/EffectCommands.h"
#include "effects/VexBitmapEffects.h"
#include "raster/Bitmap.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace rasto;

namespace {

constexpr int kW = 4000, kH = 3000;

const Bitmap& Cached(PixelFormat f) {
    static Bitmap pictures[8];
    static bool made[8] = {};
    auto i = static_cast<std::size_t>(f);
    if (!made[i]) {
        pictures[i] = rasto::bench::Photo(kW, kH, f);
        made[i] = true;
    }
    return pictures[i];
}

// A fresh bitmap of the same size and format, and a copy of every byte into it.
void BM_PlainCopy(benchmark::State& state, PixelFormat f) {
    const Bitmap& src = Cached(f);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap dst(src.Width(), src.Height(), src.Format());
        std::memcpy(dst.Bits(), src.Bits(), src.ByteSize());
        benchmark::DoNotOptimize(dst.Bits());
    }
    bench::ReportPeak(state, before, double(src.ByteSize()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.ByteSize()));
}

// The same copy into a bitmap kept from one run to the next: the floor of a routine that writes
// into a buffer the caller keeps, as the rotations do into the history's spare.
void BM_CopyIntoKept(benchmark::State& state, PixelFormat f) {
    const Bitmap& src = Cached(f);
    const long before = bench::PeakFromNow();
    Bitmap dst(src.Width(), src.Height(), src.Format());
    for (auto _ : state) {
        std::memcpy(dst.Bits(), src.Bits(), src.ByteSize());
        benchmark::DoNotOptimize(dst.Bits());
    }
    bench::ReportPeak(state, before, double(src.ByteSize()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.ByteSize()));
}

void BM_RotateIntoKept(benchmark::State& state, bool left, PixelFormat f) {
    const Bitmap& src = Cached(f);
    const long before = bench::PeakFromNow();
    Bitmap dst(src.Height(), src.Width(), PixelFormat::Device);
    for (auto _ : state) {
        if (left)
            RotateLeft90Into(src, dst);
        else
            RotateRight90Into(src, dst);
        benchmark::DoNotOptimize(dst.Bits());
    }
    bench::ReportPeak(state, before, double(src.ByteSize()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.ByteSize()));
}

// The command's work on the picture (routine, then replace or draw), on a copy made outside the
// timing.
void BM_Command(benchmark::State& state, const char* name, PixelFormat f) {
    const Bitmap& src = Cached(f);
    const EffectCommand* c = FindEffectByCliName(name);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap picture = src;
        state.ResumeTiming();
        ApplyEffect(*c, picture, EffectInputs{});
        benchmark::DoNotOptimize(picture.Bits());
    }
    bench::ReportPeak(state, before, double(src.ByteSize()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.ByteSize()));
}

void BM_Depth(benchmark::State& state, PixelFormat from, PixelFormat to) {
    const Bitmap& src = Cached(from);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap picture = src;
        state.ResumeTiming();
        SetColorDepth(picture, to);
        benchmark::DoNotOptimize(picture.Bits());
    }
    bench::ReportPeak(state, before, double(src.ByteSize()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.ByteSize()));
}

void BM_Clear(benchmark::State& state) {
    const Bitmap& src = Cached(PixelFormat::Bit24);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap picture = src;
        state.ResumeTiming();
        ClearPicture(picture, clRed);
        benchmark::DoNotOptimize(picture.Bits());
    }
    bench::ReportPeak(state, before, double(src.ByteSize()));
}

const struct {
    const char* Label;
    PixelFormat Format;
} kFormats[] = {
    {"24", PixelFormat::Bit24}, {"device", PixelFormat::Device}, {"8", PixelFormat::Bit8}};

int Register() {
    for (auto f : kFormats) {
        benchmark::RegisterBenchmark((std::string("PlainCopy/") + f.Label).c_str(), BM_PlainCopy,
                                     f.Format)
            ->Unit(benchmark::kMillisecond);
        for (const auto& c : kEffectCommands)
            benchmark::RegisterBenchmark((std::string(c.RoutineName) + "/" + f.Label).c_str(),
                                         BM_Command, c.CliName, f.Format)
                ->Unit(benchmark::kMillisecond);
    }
    for (auto f : {kFormats[0], kFormats[1]}) {
        benchmark::RegisterBenchmark((std::string("CopyIntoKept/") + f.Label).c_str(),
                                     BM_CopyIntoKept, f.Format)
            ->Unit(benchmark::kMillisecond);
        for (bool left : {true, false})
            benchmark::RegisterBenchmark(
                (std::string(left ? "RotateLeft90" : "RotateRight90") + "IntoKept/" + f.Label)
                    .c_str(),
                BM_RotateIntoKept, left, f.Format)
                ->Unit(benchmark::kMillisecond);
    }
    // A fixed count: each run's copy of the picture is made outside the timing, and the change to
    // the picture's own depth takes next to nothing, so a count made to fill a time would be vast.
    for (const auto& d : kDepthCommands)
        benchmark::RegisterBenchmark((std::string("Depth24To") + (d.Caption)).c_str(), BM_Depth,
                                     PixelFormat::Bit24, d.Format)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(40);
    benchmark::RegisterBenchmark("Clear/24", BM_Clear)->Unit(benchmark::kMillisecond);
    return 0;
}

const int kRegistered = Register();

} // namespace
