// One mouse move of a drag on a document window, handled and repainted, at 1000 x 1000 and 4000 x
// 3000, for every tool that draws while dragging. Beside each, the floor: a plain copy of the bytes
// of the region the move changes (the ball's square, the band's outline), and a plain copy of the
// whole picture, which a move that went through the whole picture could not beat.
#include "BenchSupport.h"
#include "app/ChildU.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <string>

using namespace rasto;

namespace {

struct Size {
    int W, H;
};
constexpr Size kSizes[] = {{1000, 1000}, {4000, 3000}};

// Peak resident memory of the process so far, in MB.
double PeakMegabytes() {
    return static_cast<double>(bench::StatusKb("VmHWM:")) / 1024.0;
}

struct Shown {
    TForm1 Form;
    TChild* Child = nullptr;
    explicit Shown(Size s, int typeIndex) {
        Form.resize(1280, 1000);
        Form.show();
        Child = Form.NewPicture(s.W, s.H, typeIndex, clWhite);
        Child->Picture().Assign(bench::Photo(s.W, s.H, Child->Picture().Format()));
        QApplication::processEvents();
    }
};

const char* const kToolButtons[] = {"ToolButton5",  "ToolButton6",  "ToolButton14",
                                    "ToolButton9",  "ToolButton43", "ToolButton45",
                                    "ToolButton12", "ToolButton8",  "ToolButton44"};

// range(0): the tool's row above; range(1): the size's row; range(2): the New dialog's type.
void BM_ToolMove(benchmark::State& state) {
    const char* button = kToolButtons[state.range(0)];
    const Size size = kSizes[state.range(1)];
    Shown shown(size, static_cast<int>(state.range(2)));
    shown.Form.findChild<QToolButton*>(QLatin1String(button))->click();
    TChild* c = shown.Child;
    // Inside the visible part of the window, so that every move is repainted.
    const int x0 = 40, y0 = 40, x1 = 600, y1 = 500;
    c->ImageMouseDown(Qt::LeftButton, x0, y0);
    QApplication::processEvents();
    // Moves alternate between two far points: the band spans most of the visible picture, the
    // stroke tools draw long lines.
    bool far = false;
    for (auto _ : state) {
        far = !far;
        c->ImageMouseMove(far ? x1 : x0 + 30, far ? y1 : y0 + 20);
        QApplication::processEvents();
    }
    c->ImageMouseUp(Qt::LeftButton, x1, y1);
    state.SetLabel(std::string(button) + " " + std::to_string(size.W) + "x" +
                   std::to_string(size.H));
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

// The first ball of a drag (press and release), which also takes the undo snapshot and passes
// the whole picture once through the default format; range(0) is the New dialog's type.
void BM_BallPress(benchmark::State& state) {
    Shown shown(kSizes[1], static_cast<int>(state.range(0)));
    shown.Form.findChild<QToolButton*>(QStringLiteral("ToolButton43"))->click();
    TChild* c = shown.Child;
    for (auto _ : state) {
        c->ImageMouseDown(Qt::LeftButton, 100, 100);
        c->ImageMouseUp(Qt::LeftButton, 100, 100);
        QApplication::processEvents();
    }
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

// The bytes a move of the ball at size 12 changes: its 26 x 26 square, 4 bytes a pixel.
void BM_PlainCopyOfBallSquare(benchmark::State& state) {
    bench::PlainCopy(state, 26 * 26 * 4);
}
// The outline of the band above (560 x 460), 4 bytes a pixel.
void BM_PlainCopyOfBandOutline(benchmark::State& state) {
    bench::PlainCopy(state, 2 * (560 + 460) * 4);
}
void BM_PlainCopyOfWholePicture(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    bench::PlainCopy(state, static_cast<std::size_t>(size.W) * size.H * 4);
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

} // namespace

BENCHMARK(BM_BallPress)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfBallSquare);
BENCHMARK(BM_PlainCopyOfBandOutline);
BENCHMARK(BM_PlainCopyOfWholePicture)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// 24-bit pictures (type 4) for every tool; the balls and the band also on 8-bit ones (type 2),
// where every pixel drawn back is matched against the palette.
BENCHMARK(BM_ToolMove)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {0, 1}, {4}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolMove)->ArgsProduct({{4, 5, 6, 7}, {0, 1}, {2}})->Unit(benchmark::kMicrosecond);
