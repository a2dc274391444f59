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
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace rasto;

namespace {

constexpr int kW = 4000, kH = 3000;
// Each file's name and picture. "photo.pcx" is a 256-colour PCX and "photo16.pcx" a 16-colour
// one; "bmpdata.pcx" holds BMP data, as every ".pcx" the editor saves does.
struct Kind {
    const char* Name;
    PixelFormat Format;
    bool Pcx;
};
constexpr Kind kKinds[] = {
    {"photo.jpg", PixelFormat::Bit24, false}, {"photo.bmp", PixelFormat::Bit24, false},
    {"photo.gif", PixelFormat::Bit24, false}, {"photo.pcx", PixelFormat::Bit8, true},
    {"photo16.pcx", PixelFormat::Bit4, true}, {"bmpdata.pcx", PixelFormat::Bit24, false},
    {"photo.png", PixelFormat::Bit24, false}};

struct Files {
    fs::path Dir;
    Files() {
        Dir = fs::temp_directory_path() / ("rasto-open-bench-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        for (const Kind& k : kKinds) {
            const Bitmap photo = bench::Photo(kW, kH, k.Format);
            if (!k.Pcx) {
                SavePicture(photo, Path(k.Name));
                continue;
            }
            const std::vector<std::uint8_t> bytes = bench::PcxOf(photo);
            std::ofstream(Path(k.Name), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    std::string Path(const char* name) const { return (Dir / name).string(); }
};

Files* gFiles = nullptr;
TForm1* gForm = nullptr;

void ReportMemory(benchmark::State& state, long before) {
    bench::ReportPeak(state, before, 4.0 * kW * kH);
}

void BM_BareOpen(benchmark::State& state, const char* name) {
    const std::string path = gFiles->Path(name);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap picture = OpenPicture(path);
        benchmark::DoNotOptimize(picture.Bits());
    }
    ReportMemory(state, before);
}

void BM_OpenCommand(benchmark::State& state, const char* name) {
    const QString path = QString::fromStdString(gFiles->Path(name));
    const long before = bench::PeakFromNow();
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
    for (const Kind& k : kKinds) {
        benchmark::RegisterBenchmark((std::string("BareOpen/") + k.Name).c_str(), BM_BareOpen,
                                     k.Name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("OpenCommand/") + k.Name).c_str(), BM_OpenCommand,
                                     k.Name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gForm = nullptr;
    gFiles = nullptr;
    return 0;
}
