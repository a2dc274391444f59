/*
 * Holds start-up steps for both sides of the application object. The display check needs only the
 * arguments and the environment, so it can run before Qt starts; the decoder limit and the splash
 * come later.
 */
#include "StartUp.h"

#include "MainWindow.h"
#include "SplashFrmU.h"
#include "raster/Bitmap.h"

#include <QApplication>
#include <QImageReader>

#include <cstdlib>
#include <string_view>

namespace rasto {

std::string NoDisplayMessage(int argc, char** argv, std::optional<XServerConnection>& asked) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-platform" || a == "--platform") return {};
    }
    // A variable set to an empty string counts as unset.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    // A platform named for Qt (offscreen, vnc, wayland) is Qt's to try; only X is looked at here.
    const char* platform = set("QT_QPA_PLATFORM");
    // Only the first three characters count, so "xcb;wayland" still gets the X check.
    if (platform && std::string_view(platform).substr(0, 3) != "xcb") return {};
    if (!platform && set("WAYLAND_DISPLAY")) return {};
    const std::string cli = "; rasto-cli does the same work on files without one";
    const char* display = set("DISPLAY");
    if (!display)
        return std::string("rasto: ") + (platform ? "no X display" : "no X or Wayland display") +
               " to show a window on (DISPLAY is not set)" + cli;
    if (!asked.emplace(display).Answered())
        return "rasto: the X display " + std::string(display) + " does not answer" + cli;
    return {};
}

void SetUpProcess() {
    // The limit is in megabytes: 268435456 bytes, for instance, would give 256.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxImageBytes >> 20));
}

void ShowSplash(TForm1& form, int passes) {
    auto* splash = new TSplashFrm(&form);
    splash->show();
    splash->raise();
    RunStartUpPause(passes);
    // Deleted directly, since the splash refuses to close and would otherwise live as long as
    // form.
    delete splash;
}

} // namespace rasto
