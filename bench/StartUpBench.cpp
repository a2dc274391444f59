// Start-up of the editor without its pause: making the main window with every picture, hint
// and about box, and the splash screen with its frames, beside a bare main window holding as
// many plain buttons. Offscreen; peak memory printed at the end.
#include "BenchSupport.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/SplashFrmU.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The baseline: a main window with the same number of buttons and menu items, no pictures.
void BM_BareMainWindowWithPlainButtons(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow w;
        auto* bar = new QToolBar(&w);
        w.addToolBar(bar);
        for (int i = 0; i < 45; ++i) {
            auto* a = new QAction(QStringLiteral("Item %1").arg(i), &w);
            auto* b = new QToolButton(bar);
            b->setDefaultAction(a);
            bar->addWidget(b);
        }
        w.grab(); // first paint
        benchmark::DoNotOptimize(w.winId());
    }
}

void BM_MainWindowWithEverything(benchmark::State& state) {
    for (auto _ : state) {
        rasto::TForm1 form;
        form.resize(1000, 700);
        form.grab(); // first paint: the pictures are drawn here
        benchmark::DoNotOptimize(form.winId());
    }
}

void BM_SplashScreen(benchmark::State& state) {
    for (auto _ : state) {
        rasto::TSplashFrm splash;
        splash.grab();
        benchmark::DoNotOptimize(splash.ImgList.size());
    }
}

// Every command picture drawn once at 16 pixels, 1x and 2x.
void BM_DrawAllCommandPictures(benchmark::State& state) {
    rasto::TForm1 form;
    const QList<QToolButton*> buttons = form.findChildren<QToolButton*>();
    for (auto _ : state) {
        for (QToolButton* b : buttons) {
            const rasto::Command* command = rasto::FindCommand(b->objectName().toStdString());
            const QIcon fresh = rasto::CommandIcon(QLatin1String(command ? command->Picture : ""));
            benchmark::DoNotOptimize(fresh.pixmap(QSize(16, 16), 1.0).cacheKey());
            benchmark::DoNotOptimize(fresh.pixmap(QSize(16, 16), 2.0).cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * buttons.size());
}

} // namespace

BENCHMARK(BM_BareMainWindowWithPlainButtons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowWithEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplashScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAllCommandPictures)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("VmHWM: %ld kB\n", rasto::bench::StatusKb("VmHWM:"));
    return 0;
}
