// PNG open and save of a 4000 x 3000 photograph (with a camera's grain), each beside its
// baselines in the same run: libspng's own decode of the same file into a plain RGBA buffer,
// netpbm's pngtopnm and pnmtopng of the same picture, and a plain copy of the picture's bytes.
// Each row carries its peak memory (VmHWM, reset before the run) in device pictures above what
// the process held before; a netpbm row its own peak.
#include "document/Files.h"
#include "formats/PNGImage.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <spng.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace rasto;

namespace {

constexpr int kW = 4000, kH = 3000;
const double kDevicePicture = static_cast<double>(RowBytes(kW, 32)) * kH;

const Bitmap& Picture() {
    static const Bitmap picture = bench::GrainyPhoto(kW, kH);
    return picture;
}

const std::vector<std::uint8_t>& PngFile() {
    static const std::vector<std::uint8_t> file = EncodePicture(FileKind::Png, Picture());
    return file;
}

// A file of the bench's own, removed at the end of the run.
struct TempFile {
    std::string Path;
    explicit TempFile(const char* name)
        : Path((std::filesystem::temp_directory_path() /
                ("rasto-png-bench-" + std::to_string(::getpid()) + name))
                   .string()) {}
    ~TempFile() { std::filesystem::remove(Path); }
};

void Report(benchmark::State& state, long before) {
    bench::ReportPeak(state, before, kDevicePicture);
    state.SetBytesProcessed(state.iterations() * std::int64_t(kW) * kH * 4);
}

void BM_PlainCopyDevice(benchmark::State& state) {
    bench::PlainCopy(state, static_cast<std::size_t>(kDevicePicture));
}

// The open from memory: each row decoded straight into the device picture.
void BM_PngOpen(benchmark::State& state) {
    const auto& file = PngFile();
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap picture = DecodePicture(FileKind::Png, file);
        benchmark::DoNotOptimize(picture.Bits());
    }
    Report(state, before);
    state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}

// The open command's work on a file, read a window at a time.
void BM_PngOpenFile(benchmark::State& state) {
    TempFile png(".png");
    SavePicture(Picture(), png.Path);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap picture = OpenPicture(png.Path);
        benchmark::DoNotOptimize(picture.Bits());
    }
    Report(state, before);
}

// libspng's own decode of the same file from memory into one plain RGBA buffer.
void BM_SpngDecodeIntoBuffer(benchmark::State& state) {
    const auto& file = PngFile();
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, file.data(), file.size());
        std::size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        std::vector<std::uint8_t> out(size);
        if (spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
            state.SkipWithError("libspng failed");
        benchmark::DoNotOptimize(out.data());
        spng_ctx_free(ctx);
    }
    Report(state, before);
}

// netpbm's pngtopnm of the same file into /dev/null, a process each pass.
void BM_PngToPnm(benchmark::State& state) {
    TempFile png(".png");
    SavePicture(Picture(), png.Path);
    const std::string command = "exec pngtopnm " + png.Path + " > /dev/null";
    bench::TimeTool(state, command);
}

// The save's work: the picture's rows encoded a row at a time into a buffer, as a saved file
// (zlib level 6, adaptive filters), or the clipboard's fast way.
void BM_PngSave(benchmark::State& state) {
    const Bitmap& picture = Picture();
    const PngEffort effort = state.range(0) ? PngEffort::Fast : PngEffort::File;
    std::size_t size = 0;
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        BufferSink sink(bytes);
        EncodePng(picture, sink, effort);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, before);
    state.counters["file_MB"] = static_cast<double>(size) / (1 << 20);
}

// The save command's work into a file.
void BM_PngSaveFile(benchmark::State& state) {
    TempFile png(".png");
    const long before = bench::PeakFromNow();
    for (auto _ : state) SavePicture(Picture(), png.Path);
    Report(state, before);
}

// netpbm's pnmtopng of the same picture as a PPM file, at its default compression (zlib's
// default, 6) or at -compression 1.
void BM_PnmToPng(benchmark::State& state) {
    TempFile ppm(".ppm");
    bench::WritePpm(Picture(), ppm.Path);
    const std::string command = std::string("exec pnmtopng ") +
                                (state.range(0) ? "-compression 1 " : "") + ppm.Path +
                                " > /dev/null";
    bench::TimeTool(state, command);
}

} // namespace

BENCHMARK(BM_PlainCopyDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOpenFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpngDecodeIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngToPnm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngSave)->ArgName("fast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PnmToPng)
    ->ArgName("fast")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
