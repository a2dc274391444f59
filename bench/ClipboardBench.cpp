// Copy and Paste of 12 and 48 megapixel pictures: the picture to and from the clipboard's Qt
// image, and the whole Copy and Paste commands, beside a plain copy of the picture's bytes.
// Each row also shows its peak memory (VmHWM), counted from what was resident once its picture
// was made.
//
// Then what another program's paste of a Copy costs, for a 12-megapixel picture smooth or with a
// photograph's grain: the copy's image/png and image/bmp made as they are asked for, and, on a
// real X display (QT_QPA_PLATFORM=xcb), `xclip -o -t image/png` reading the copy, beside
// netpbm's `pnmtopng -compression 1` of the same picture (a PPM file) in the same run.
//
// Last, the Paste of small hostile items (HostileCases.h) that another program offers on a real X
// display, xclip serving each file as its type, beside a plain fill of the picture's bytes: each
// row's peak memory is counted in device pictures of that size above what was resident before,
// and `documents` says whether the paste made one (0: refused).
#include "BenchSupport.h"
#include "CountedErrors.h"
#include "HostileCases.h"
#include "app/ChildU.h"
#include "app/MainWindow.h"
#include "ui/TrueColorImage.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace rasto;

namespace {

// 4000 x 3000 and 8000 x 6000.
QSize PictureSize(const benchmark::State& state) {
    // 4000 x 3000 is 12 million pixels and 8000 x 6000 is 48 million. Any argument other than 12
    // gives the larger size, so a third size needs a branch here.
    return state.range(0) == 12 ? QSize(4000, 3000) : QSize(8000, 6000);
}

double PeakMegabytes() {
    return static_cast<double>(bench::StatusKb("VmHWM:")) / 1024;
}

// Call it after the loop, when the iteration count is final. That 64-bit count comes first in the
// product to keep it from overflowing an int: one large picture is already 192,000,000 bytes.
void Finish(benchmark::State& state, QSize size) {
    state.SetBytesProcessed(state.iterations() * size.width() * size.height() * 4);
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

void BM_PlainCopy(benchmark::State& state) {
    const QSize size = PictureSize(state);
    // Reset before the buffers are made, so the peak takes in both source and copy.
    bench::ResetPeak();
    bench::PlainCopy(state, static_cast<std::size_t>(size.width()) * size.height() * 4);
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

void BM_PictureToClipboardImage(benchmark::State& state) {
    const QSize size = PictureSize(state);
    const Bitmap picture = bench::Photo(size.width(), size.height(), PixelFormat::Device);
    // Photo builds its picture in 24 bits and then converts it; resetting afterwards leaves that
    // work out of the peak.
    bench::ResetPeak();
    // The image is a temporary, so each pass also pays for freeing it.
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
    // Set once: every pass pastes this same image. The clipboard needs a live QApplication.
    QApplication::clipboard()->setImage(
        RgbImage(bench::Photo(size.width(), size.height(), PixelFormat::Device)));
    bench::ResetPeak();
    for (auto _ : state) {
        form.ToolButton21Click();
        state.PauseTiming();
        // Taken straight after the paste, while the new document is the active one. Deleting it
        // each pass, off the clock, keeps pasted pictures from piling up and raising the peak.
        TChild* pasted = form.ActiveChild();
        pasted->Modified = false;
        delete pasted;
        state.ResumeTiming();
    }
    Finish(state, size);
}

// 4000 x 3000: the smooth photo, or with a photograph's grain.
Bitmap ServedPicture(const benchmark::State& state) {
    return state.range(0) ? bench::GrainyPhoto(4000, 3000)
                          : bench::Photo(4000, 3000, PixelFormat::Device);
}

// The document window of a Copy of the picture, the copy on the clipboard.
struct CopiedPicture {
    TForm1 Form;
    TChild* Child;
    explicit CopiedPicture(const Bitmap& picture) : Child(Form.NewPicture(1, 1, 4, clWhite)) {
        Child->Picture().Assign(picture);
        Form.ToolButton19Click(*Child);
    }
    ~CopiedPicture() { Child->Modified = false; }
};

void ServeType(benchmark::State& state, const char* type) {
    CopiedPicture copied(ServedPicture(state));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    std::size_t size = 0;
    bench::ResetPeak();
    for (auto _ : state)
        size = static_cast<std::size_t>(data->data(QString::fromLatin1(type)).size());
    Finish(state, QSize(4000, 3000));
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_CopyServesPng(benchmark::State& state) {
    ServeType(state, "image/png");
}

void BM_CopyServesBmp(benchmark::State& state) {
    ServeType(state, "image/bmp");
}

// The same picture as a PPM file, and `pnmtopng -compression 1` of it into /dev/null.
void BM_PnmToPngFast(benchmark::State& state) {
    const Bitmap picture = ServedPicture(state);
    const std::string ppm = (std::filesystem::temp_directory_path() /
                             ("rasto-clip-bench-" + std::to_string(::getpid()) + ".ppm"))
                                .string();
    bench::WritePpm(picture, ppm);
    const std::string command = "exec pnmtopng -compression 1 " + ppm + " > /dev/null";
    bench::TimeTool(state, command);
    std::filesystem::remove(ppm);
}

// Another program reading the copy as PNG through a real X server: the editor answers from its
// event loop while xclip reads.
void BM_XclipReadsPng(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs a real X display (QT_QPA_PLATFORM=xcb)");
        return;
    }
    CopiedPicture copied(ServedPicture(state));
    QApplication::processEvents();
    bench::ResetPeak();
    for (auto _ : state) {
        QProcess xclip;
        xclip.setStandardOutputFile(QStringLiteral("/dev/null"));
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("image/png")});
        if (!xclip.waitForStarted()) {
            state.SkipWithError("xclip did not start");
            break;
        }
        while (xclip.state() != QProcess::NotRunning) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            xclip.waitForFinished(1);
        }
    }
    Finish(state, QSize(4000, 3000));
}

bool OnRealDisplay(benchmark::State& state) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return true;
    state.SkipWithError("needs a real X display (QT_QPA_PLATFORM=xcb)");
    return false;
}

void BM_PasteOfAnotherProgram(benchmark::State& state, const bench::HostileCase& c) {
    if (!OnRealDisplay(state)) return;
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("rasto-paste-bench-" + std::to_string(::getpid())))
                                 .string();
    {
        const std::vector<std::uint8_t> bytes = c.Make();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                 QStringLiteral("clipboard"), QStringLiteral("-t"), QString::fromLatin1(c.Type),
                 QStringLiteral("-i"), QString::fromStdString(file)});
    if (!xclip.waitForStarted()) {
        state.SkipWithError("xclip did not start");
        return;
    }
    bench::CountedErrors errors;
    TForm1 form;
    while (!QApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(c.Type)))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const long before = bench::PeakFromNow();
    int documents = 0;
    for (auto _ : state) {
        form.ToolButton21Click();
        state.PauseTiming();
        documents = form.DocumentCount();
        if (TChild* pasted = form.ActiveChild()) {
            pasted->Modified = false;
            delete pasted;
        }
        state.ResumeTiming();
    }
    bench::ReportPeak(state, before, static_cast<double>(c.PictureBytes(32)));
    state.counters["documents"] = documents;
    if (errors.Count) state.SetLabel(errors.Last.toStdString());
    xclip.kill();
    xclip.waitForFinished();
    std::filesystem::remove(file);
}

void BM_PlainFill(benchmark::State& state, const bench::HostileCase& c) {
    const std::size_t bytes = c.PictureBytes(32);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap picture(c.Width, c.Height, PixelFormat::Device);
        std::memset(picture.Bits(), 0xFF, bytes);
        benchmark::DoNotOptimize(picture.Bits());
    }
    bench::ReportPeak(state, before, static_cast<double>(bytes));
}

const bool kHostileRegistered = [] {
    for (const bench::HostileCase& c : bench::HostileCases()) {
        benchmark::RegisterBenchmark((std::string("BM_PasteOfAnotherProgram/") + c.Name).c_str(),
                                     BM_PasteOfAnotherProgram, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        if (!FitsImageLimits(c.Width, c.Height, 32)) continue;
        benchmark::RegisterBenchmark((std::string("BM_PlainFill/") + c.Name).c_str(), BM_PlainFill,
                                     c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return true;
}();

} // namespace

BENCHMARK(BM_PlainCopy)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureToClipboardImage)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardImageToPicture)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCommand)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteCommand)->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyServesPng)->ArgName("grain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyServesBmp)->ArgName("grain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XclipReadsPng)
    ->ArgName("grain")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PnmToPngFast)
    ->ArgName("grain")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
