// The JPEG optimizer's dialog on a 4000 x 3000 picture, offscreen: opening it (shown, the first
// trial, both boxes painted), one more trial at another degree, and a paint of both boxes after a
// scroll, beside a plain copy of the picture's bytes in the same run.
//
// Each figure carries the process's peak resident memory during its run (VmHWM, reset before
// it) and that peak less what was resident before, in pictures of the source's size (48 MB).
#include "BenchSupport.h"
#include "ui/JPEGOptiFrmU.h"
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace rasto;

namespace {

constexpr int kW = 4000, kH = 3000;

const Bitmap& Picture() {
    static const Bitmap picture = bench::Photo(kW, kH, PixelFormat::Device);
    return picture;
}

double PictureBytes() {
    return static_cast<double>(Picture().ByteSize());
}

struct ShownDialog {
    QWidget Owner;
    std::unique_ptr<TJPEGOptiFrm> Dialog;

    explicit ShownDialog(bool progressive) {
        Dialog = std::make_unique<TJPEGOptiFrm>(&Owner, QStringLiteral("Rasto"), DisplayFacts{});
        Dialog->RadioButton2->setChecked(progressive);
        Dialog->SetSource(&Picture());
        Dialog->show();
        if (!QTest::qWaitFor([this] { return !Dialog->TrialJpeg().empty(); }, 60000)) std::abort();
        Paint();
    }
    ~ShownDialog() { Dialog->hide(); }

    // Both boxes drawn as the screen would draw them.
    void Paint() {
        for (QScrollArea* box : {Dialog->ScrollBox1, Dialog->ScrollBox2})
            benchmark::DoNotOptimize(box->viewport()->grab());
    }
};

void Open(benchmark::State& state) {
    Picture();
    const long before = bench::PeakFromNow();
    for (auto _ : state) ShownDialog shown(state.range(0) != 0);
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(Open)->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Trial(benchmark::State& state) {
    ShownDialog shown(state.range(0) != 0);
    const long before = bench::PeakFromNow();
    int degree = 10;
    for (auto _ : state) {
        degree = degree == 10 ? 20 : 10;
        shown.Dialog->SpinEdit1->setValue(degree);
    }
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(Trial)->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ScrollAndPaint(benchmark::State& state) {
    ShownDialog shown(false);
    QScrollBar* bar = shown.Dialog->ScrollBox1->verticalScrollBar();
    const long before = bench::PeakFromNow();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(bar->maximum() * (++step % 8) / 8);
        shown.Paint();
    }
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(ScrollAndPaint)->Unit(benchmark::kMillisecond);

void PlainCopyOfThePicture(benchmark::State& state) {
    Picture();
    const long before = bench::PeakFromNow();
    bench::PlainCopy(state, Picture().ByteSize());
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(PlainCopyOfThePicture)->Unit(benchmark::kMillisecond);

} // namespace
