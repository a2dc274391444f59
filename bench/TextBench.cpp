// The text tool: the preview built on each change of the dialog (letters by Qt, with a shadow),
// at sizes 10, 72 and 255; the build for the field's longest line (32,767 characters), which
// fails at the bitmap's limit; and the press's draw of the largest preview, transparently, onto a
// 4000 x 3000 picture in three formats. Beside them, the floor: a plain copy of the preview's
// bytes.
//
// Each figure carries the peak resident memory of its run (VmHWM, reset before the run).
#include "BenchSupport.h"
#include "raster/Error.h"
#include "tools/TextTool.h"
#include "ui/QtTextRenderer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace rasto;

namespace {

void ReportPeak(benchmark::State& state) {
    state.counters["VmHWM_MB"] = static_cast<double>(bench::StatusKb("VmHWM:")) / 1024;
}

TextOptions Shadowed(int size) {
    TextOptions o;
    o.Font.Size = size;
    o.Shadow = true;
    return o;
}

std::size_t PreviewBytes(int size) {
    QtTextRenderer renderer;
    const Bitmap p = BuildTextPreview(Shadowed(size), renderer).Picture;
    return p.ByteSize();
}

void BM_PlainCopyOfThePreview(benchmark::State& state) {
    const std::size_t bytes = PreviewBytes(static_cast<int>(state.range(0)));
    bench::ResetPeak();
    bench::PlainCopy(state, bytes);
    ReportPeak(state);
}

void BM_BuildPreview(benchmark::State& state) {
    QtTextRenderer renderer;
    const TextOptions o = Shadowed(static_cast<int>(state.range(0)));
    bench::ResetPeak();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TextPreview p = BuildTextPreview(o, renderer);
        bytes = static_cast<std::int64_t>(p.Picture.ByteSize());
        benchmark::DoNotOptimize(p.Picture.Bits());
    }
    ReportPeak(state);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_TooLongLine(benchmark::State& state) {
    QtTextRenderer renderer;
    TextOptions o;
    o.Text.assign(32767, 'W');
    bench::ResetPeak();
    for (auto _ : state) {
        try {
            BuildTextPreview(o, renderer);
            state.SkipWithError("a preview past the limit was built");
            break;
        } catch (const Error&) {
        }
    }
    ReportPeak(state);
}

void BM_PutTextOnPicture(benchmark::State& state) {
    QtTextRenderer renderer;
    TextOptions o = Shadowed(255);
    o.Transparent = true;
    const TextPreview preview = BuildTextPreview(o, renderer);
    const PixelFormat format = static_cast<PixelFormat>(state.range(0));
    Bitmap picture = bench::Photo(4000, 3000, format);
    bench::ResetPeak();
    for (auto _ : state) {
        DrawTextPreview(picture, 100, 100, preview);
        benchmark::DoNotOptimize(picture.Bits());
    }
    ReportPeak(state);
    state.SetLabel(FormatName(format));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(preview.Picture.ByteSize()));
}

} // namespace

BENCHMARK(BM_PlainCopyOfThePreview)->Arg(10)->Arg(72)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildPreview)->Arg(10)->Arg(72)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TooLongLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PutTextOnPicture)
    ->Arg(static_cast<int>(PixelFormat::Device))
    ->Arg(static_cast<int>(PixelFormat::Bit24))
    ->Arg(static_cast<int>(PixelFormat::Bit8))
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    UseMetricCompatibleFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
