// Every effect command as the user runs it: its menu action on the main window, with the undo
// snapshot, the routine and the result in the document, on a 4000 x 3000 device-format picture
// (the format of an opened JPEG), again and as the first command after an open. Beside it, the
// floor: one in-place XOR of the same bytes.
//
// Each figure carries the peak memory of its run (VmHWM, reset before the run) and that peak in
// pictures (4000 x 3000 x 4 bytes) above the memory of the window without a document: the
// document's picture, the undo snapshot and any work buffer.
#include "BenchSupport.h"
#include "app/ChildU.h"
#include "app/MainWindow.h"
#include "effects/EffectCommands.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace rasto;
using bench::ResetPeak;
using bench::StatusKb;

namespace {

constexpr int kW = 4000, kH = 3000;

// One window with one document holding the picture, made once for every benchmark.
struct Frame {
    TForm1 Form;
    TChild* Child = nullptr;
    long WindowKb = 0; // resident before the document
    Frame() {
        QApplication::processEvents();
        WindowKb = StatusKb("VmRSS:");
        Child = Form.NewPicture(kW, kH, 4, clWhite);
        Restore();
    }
    void Restore() {
        Child->Picture().Assign(bench::Photo(kW, kH, PixelFormat::Device));
        Child->WymX = kW;
        Child->WymY = kH;
        Child->PictureChanged();
        QApplication::processEvents();
    }
};

// Made after the application object and gone before it.
Frame* gFrame = nullptr;

Frame& TheFrame() {
    return *gFrame;
}

void ReportMemory(benchmark::State& state) {
    const long peak = StatusKb("VmHWM:");
    const double picture = 4.0 * kW * kH / 1024;
    state.counters["VmHWM_MB"] = static_cast<double>(peak) / 1024;
    state.counters["pictures"] = static_cast<double>(peak - gFrame->WindowKb) / picture;
}

void BM_InPlaceXor(benchmark::State& state) {
    Frame& frame = TheFrame();
    Bitmap& picture = frame.Child->Picture();
    ResetPeak();
    for (auto _ : state) {
        auto* p = picture.Bits();
        const std::size_t n = picture.ByteSize();
        for (std::size_t i = 0; i < n; ++i) p[i] ^= 0xFF;
        benchmark::DoNotOptimize(p);
    }
    ReportMemory(state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.ByteSize()));
}

// The command again and again, or (`first`) as the first command after an open: then the history
// is emptied and the pixel memory kept for reuse goes back before each run (outside the timing),
// so the snapshot and any work buffer are memory the command takes afresh, as right after an open
// once the window has been at rest.
void BM_EffectCommand(benchmark::State& state, const EffectCommand* command, bool first) {
    Frame& frame = TheFrame();
    frame.Restore();
    auto* action = frame.Form.findChild<QAction*>(QLatin1String(command->MenuItem));
    if (!action) {
        state.SkipWithError("no action for the command");
        return;
    }
    if (first) frame.Form.Undo().Clear();
    ResetPeak();
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            frame.Form.Undo().Clear();
            ReleaseKeptPixelMemory();
            state.ResumeTiming();
        }
        action->trigger();
    }
    ReportMemory(state);
    state.SetBytesProcessed(state.iterations() * 4 * std::int64_t{kW} * kH);
}

// A colour-depth command on the photo as opened: each run starts again from the device-format
// picture and an empty history (outside the timing), as the command changes the format.
void BM_DepthCommand(benchmark::State& state, std::size_t index) {
    Frame& frame = TheFrame();
    frame.Restore();
    const Bitmap photo = frame.Child->Picture();
    frame.Form.Undo().Clear();
    ResetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        frame.Form.Undo().Clear();
        frame.Child->Picture() = Bitmap(); // the old buffer goes before the new one comes
        frame.Child->Picture().Assign(photo);
        state.ResumeTiming();
        frame.Form.ColorDepthClick(*frame.Child, static_cast<int>(index));
    }
    ReportMemory(state);
    state.counters["pictures"] -= 1; // the photo kept to start again from is not the command's
    state.SetBytesProcessed(state.iterations() * 4 * std::int64_t{kW} * kH);
}

void BM_ClearCommand(benchmark::State& state) {
    Frame& frame = TheFrame();
    frame.Restore();
    ResetPeak();
    for (auto _ : state) frame.Form.Wyczy1Click(*frame.Child);
    ReportMemory(state);
    state.SetBytesProcessed(state.iterations() * 4 * std::int64_t{kW} * kH);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("InPlaceXor/device", BM_InPlaceXor)->Unit(benchmark::kMillisecond);
    for (const EffectCommand& c : kEffectCommands)
        benchmark::RegisterBenchmark((std::string("Frame/") + c.RoutineName + "/device").c_str(),
                                     BM_EffectCommand, &c, false)
            ->Unit(benchmark::kMillisecond);
    for (const EffectCommand& c : kEffectCommands)
        benchmark::RegisterBenchmark(
            (std::string("FirstFrame/") + c.RoutineName + "/device").c_str(), BM_EffectCommand, &c,
            true)
            ->Unit(benchmark::kMillisecond);
    for (std::size_t i = 0; i < kDepthCommands.size(); ++i)
        benchmark::RegisterBenchmark(
            (std::string("Frame/Depth/") + kDepthCommands[i].Caption + "/device").c_str(),
            BM_DepthCommand, i)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/Clear/device", BM_ClearCommand)
        ->Unit(benchmark::kMillisecond);
    auto frame = std::make_unique<Frame>();
    gFrame = frame.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFrame = nullptr;
    return 0;
}
