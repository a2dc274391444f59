// The open command on a 4000 x 3000 photograph in each format, from the file name to a document
// window holding the picture, beside the bare open of the same file (read and decode, no window)
// in the same run. Each figure carries the peak memory of its run (VmHWM, reset before the run)
// in pictures (4000 x 3000 x 4 bytes) above what the process held before.
#include "BenchSupport.h"
#include "app/ChildU.h"
#include "app/MainWindow.h"
#include "document/Files.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace rasto;

namespace {

constexpr int kW = 4000, kH = 3000;
constexpr const char* kExtensions[] = {"jpg", "bmp", "gif", "pcx"};

struct Files {
    fs::path Dir;
    Files() {
        Dir = fs::temp_directory_path() / ("rasto-open-bench-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        const Bitmap photo = bench::Photo(kW, kH, PixelFormat::Bit24);
        for (const char* ext : kExtensions) SavePicture(photo, Path(ext));
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    std::string Path(const char* ext) const {
        return (Dir / (std::string("photo.") + ext)).string();
    }
};

Files* gFiles = nullptr;
TForm1* gForm = nullptr;

// Resets the peak to what is resident now, and says what that is.
long PeakFromNow() {
    bench::ResetPeak();
    return bench::StatusKb("VmRSS:");
}

void ReportMemory(benchmark::State& state, long before) {
    const long peak = bench::StatusKb("VmHWM:");
    state.counters["VmHWM_MB"] = static_cast<double>(peak) / 1024;
    state.counters["pictures"] = static_cast<double>(peak - before) / (4.0 * kW * kH / 1024);
}

void BM_BareOpen(benchmark::State& state, const char* ext) {
    const std::string path = gFiles->Path(ext);
    const long before = PeakFromNow();
    for (auto _ : state) {
        Bitmap picture = OpenPicture(path);
        benchmark::DoNotOptimize(picture.Bits());
    }
    ReportMemory(state, before);
}

void BM_OpenCommand(benchmark::State& state, const char* ext) {
    const QString path = QString::fromStdString(gFiles->Path(ext));
    const long before = PeakFromNow();
    for (auto _ : state) {
        TChild* child = gForm->OpenDocument(path);
        benchmark::DoNotOptimize(child->Picture().Bits());
        state.PauseTiming();
        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    ReportMemory(state, before);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto files = std::make_unique<Files>();
    auto form = std::make_unique<TForm1>();
    gFiles = files.get();
    gForm = form.get();
    for (const char* ext : kExtensions) {
        benchmark::RegisterBenchmark((std::string("BareOpen/") + ext).c_str(), BM_BareOpen, ext)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("OpenCommand/") + ext).c_str(), BM_OpenCommand,
                                     ext)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gForm = nullptr;
    gFiles = nullptr;
    return 0;
}
