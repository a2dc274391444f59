// Copy and Paste of 12 and 48 megapixel pictures: the picture to and from the clipboard's Qt
// image, and the whole Copy and Paste commands, beside a plain copy of the picture's bytes.
// Each row also shows its peak memory (VmHWM), counted from what was resident once its picture
// was made.
#include "BenchSupport.h"
#include "app/ChildU.h"
#include "app/MainWindow.h"
#include "ui/TrueColorImage.h"

#include <QApplication>
#include <QClipboard>
#include <benchmark/benchmark.h>

using namespace rasto;

namespace {

// 4000 x 3000 and 8000 x 6000.
QSize PictureSize(const benchmark::State& state) {
    return state.range(0) == 12 ? QSize(4000, 3000) : QSize(8000, 6000);
}

double PeakMegabytes() {
    return static_cast<double>(bench::StatusKb("VmHWM:")) / 1024;
}

void Finish(benchmark::State& state, QSize size) {
    state.SetBytesProcessed(state.iterations() * size.width() * size.height() * 4);
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

void BM_PlainCopy(benchmark::State& state) {
    const QSize size = PictureSize(state);
    bench::ResetPeak();
    bench::PlainCopy(state, static_cast<std::size_t>(size.width()) * size.height() * 4);
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

void BM_PictureToClipboardImage(benchmark::State& state) {
    const QSize size = PictureSize(state);
    const Bitmap picture = bench::Photo(size.width(), size.height(), PixelFormat::Device);
    bench::ResetPeak();
    for (auto _ : state) benchmark::DoNotOptimize(RgbImage(picture).constBits());
    Finish(state, size);
}

void BM_ClipboardImageToPicture(benchmark::State& state) {
    const QSize size = PictureSize(state);
    const QImage image = RgbImage(bench::Photo(size.width(), size.height(), PixelFormat::Device));
    bench::ResetPeak();
    for (auto _ : state) benchmark::DoNotOptimize(DeviceBitmap(image).Bits());
    Finish(state, size);
}

void BM_CopyCommand(benchmark::State& state) {
    const QSize size = PictureSize(state);
    TForm1 form;
    TChild* child = form.NewPicture(1, 1, 4, clWhite);
    child->Picture().Assign(bench::Photo(size.width(), size.height(), PixelFormat::Device));
    bench::ResetPeak();
    for (auto _ : state) form.ToolButton19Click(*child);
    Finish(state, size);
    child->Modified = false;
}

void BM_PasteCommand(benchmark::State& state) {
    const QSize size = PictureSize(state);
    TForm1 form;
    QApplication::clipboard()->setImage(
        RgbImage(bench::Photo(size.width(), size.height(), PixelFormat::Device)));
    bench::ResetPeak();
    for (auto _ : state) {
        form.ToolButton21Click();
        state.PauseTiming();
        TChild* pasted = form.ActiveChild();
        pasted->Modified = false;
        delete pasted;
        state.ResumeTiming();
    }
    Finish(state, size);
}

} // namespace

BENCHMARK(BM_PlainCopy)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureToClipboardImage)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardImageToPicture)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCommand)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteCommand)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
