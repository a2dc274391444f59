// The JPEG optimizer's dialog on a 4000 x 3000 picture, offscreen, baseline and progressive:
// opening it (shown, the first trial, both boxes painted), one more trial at another degree, a
// scroll of both boxes that stays within the band of the JPEG held for the view, and a scroll into
// a new band, at the top left and at the bottom right of the picture; beside a plain copy of the
// picture's bytes in the same run.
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

    // Both boxes scrolled to x, y of the picture (the left box's bars move the right box's).
    void ScrollTo(int x, int y) {
        Dialog->ScrollBox1->horizontalScrollBar()->setValue(x);
        Dialog->ScrollBox1->verticalScrollBar()->setValue(y);
    }
    int EndX() const { return Dialog->ScrollBox1->horizontalScrollBar()->maximum(); }
    int EndY() const { return Dialog->ScrollBox1->verticalScrollBar()->maximum(); }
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

// Where a scroll goes: the top left of the picture (0) or its bottom right (1).
struct Place {
    int X, Y;
};
Place At(const ShownDialog& shown, bool bottomRight) {
    return bottomRight ? Place{shown.EndX(), shown.EndY()} : Place{0, 0};
}

// Steps of a few pixels about the place, all within the band decoded for it.
void ScrollWithinTheBand(benchmark::State& state) {
    ShownDialog shown(state.range(0) != 0);
    const Place place = At(shown, state.range(1) != 0);
    const int back = place.X == 0 ? 1 : -1;
    shown.ScrollTo(place.X, place.Y);
    shown.Paint();
    const long before = bench::PeakFromNow();
    int step = 0;
    for (auto _ : state) {
        const int d = back * (++step % 8) * 4;
        shown.ScrollTo(place.X + d, place.Y + d);
        shown.Paint();
    }
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(ScrollWithinTheBand)
    ->ArgNames({"progressive", "bottom"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// From the opposite corner (not timed) to the place: a band decoded anew each time.
void ScrollIntoANewBand(benchmark::State& state) {
    ShownDialog shown(state.range(0) != 0);
    const Place place = At(shown, state.range(1) != 0);
    const Place away = At(shown, state.range(1) == 0);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        state.PauseTiming();
        shown.ScrollTo(away.X, away.Y);
        shown.Paint();
        state.ResumeTiming();
        shown.ScrollTo(place.X, place.Y);
        shown.Paint();
    }
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(ScrollIntoANewBand)
    ->ArgNames({"progressive", "bottom"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void PlainCopyOfThePicture(benchmark::State& state) {
    Picture();
    const long before = bench::PeakFromNow();
    bench::PlainCopy(state, Picture().ByteSize());
    bench::ReportPeak(state, before, PictureBytes());
}
BENCHMARK(PlainCopyOfThePicture)->Unit(benchmark::kMillisecond);

} // namespace
