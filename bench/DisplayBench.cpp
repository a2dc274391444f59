// Showing a 1000 x 1000 picture at zoom 8,0 in a document window: one frame is a scroll by one
// step and the repaint of what it exposes, or the repaint of the whole visible part. At zoom 1,0,
// the repaint of the visible part of a 32-bit picture and the keeping of what it shows while an
// effect runs (Freeze and Thaw). Beside them, the floor: one plain draw of an image of the
// visible part's size into an image of that size. Each figure carries the peak memory of the
// process (VmHWM).
#include "BenchSupport.h"
#include "app/ChildU.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace rasto;

namespace {

constexpr int kSide = 1000;

// Past the New dialog's types: the device format (opened and pasted pictures) and 32 bits.
constexpr int kDeviceType = 5;
constexpr int kBit32Type = 6;

void ReportPeak(benchmark::State& state) {
    state.counters["VmHWM_MB"] = static_cast<double>(bench::StatusKb("VmHWM:")) / 1024;
}

struct Shown {
    TForm1 Form;
    TChild* Child = nullptr;
    explicit Shown(int typeIndex, const QString& zoom = QStringLiteral("8,0")) {
        Form.resize(1280, 1000);
        Form.show();
        Child = Form.NewPicture(kSide, kSide, std::min(typeIndex, 4), clWhite);
        const PixelFormat format = typeIndex == kDeviceType  ? PixelFormat::Device
                                   : typeIndex == kBit32Type ? PixelFormat::Bit32
                                                             : Child->Picture().Format();
        Child->Picture().Assign(bench::Photo(kSide, kSide, format));
        Child->Edit1 = zoom;
        Child->SizeImageToZoom();
        Child->FormResize();
        QApplication::processEvents();
    }
};

void BM_PlainDrawOfTheVisiblePart(benchmark::State& state) {
    Shown shown(4);
    const QSize size = shown.Child->ScrollBox1->viewport()->size();
    QImage source(size, QImage::Format_RGB32), target(size, QImage::Format_RGB32);
    source.fill(Qt::gray);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(0, 0, source);
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
    state.counters["visible_px"] = size.width() * size.height();
    ReportPeak(state);
}

void BM_ScrollAndRepaint(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    QScrollBar* bar = shown.Child->ScrollBox1->verticalScrollBar();
    int step = 8;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
        bar->setValue(bar->value() + step);
        shown.Child->Image->repaint(shown.Child->Image->visibleRegion().boundingRect());
    }
    state.counters["visible_px"] = shown.Child->Image->visibleRegion().boundingRect().width() *
                                   shown.Child->Image->visibleRegion().boundingRect().height();
    ReportPeak(state);
}

// range(0): the picture type; range(1): the zoom.
void BM_RepaintVisiblePart(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)), QStringLiteral("%1,0").arg(state.range(1)));
    const QRect visible = shown.Child->Image->visibleRegion().boundingRect();
    for (auto _ : state) shown.Child->Image->repaint(visible);
    state.counters["visible_px"] = visible.width() * visible.height();
    ReportPeak(state);
}

void BM_FreezeAndThawAtZoom1(benchmark::State& state) {
    Shown shown(kDeviceType, QStringLiteral("1,0"));
    const QRect visible = shown.Child->Image->visibleRegion().boundingRect();
    for (auto _ : state) {
        shown.Child->Image->Freeze();
        shown.Child->Image->Thaw();
    }
    state.counters["visible_px"] = visible.width() * visible.height();
    ReportPeak(state);
}

} // namespace

// Picture types by the New dialog's index: 0 1-bit, 1 4-bit, 2 8-bit, 3 16-bit, 4 24-bit; then
// 5 device and 6 32-bit.
BENCHMARK(BM_PlainDrawOfTheVisiblePart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAndRepaint)->DenseRange(0, kBit32Type)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintVisiblePart)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kBit32Type, 1), {8}})
    ->Args({kDeviceType, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreezeAndThawAtZoom1)->Unit(benchmark::kMillisecond);
