#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "app/Translation.h"
#include "app/WindowManager.h"
#include "document/SafeSave.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    // Qt would abort with a core dump and advise reinstalling.
    std::optional<rasto::XServerConnection> asked;
    if (const std::string missing = rasto::NoDisplayMessage(argc, argv, asked); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    rasto::IgnoreFileSizeSignal();
    rasto::UsePolishLocale();
    QApplication app(argc, argv);
    asked.reset();
    rasto::SetUpProcess();
    rasto::InstallQtTranslation(app);
    rasto::TForm1 form;
    rasto::ShowSplash(form);
    // Centred at its own size when restored, maximised at start.
    QScreen* screen = form.screen();
    if (screen)
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             screen->availableGeometry()));
    form.showMaximized();
    // With nothing to maximise it, the window takes the whole available screen itself.
    if (screen && !rasto::WindowManagerMaximises()) form.setGeometry(screen->availableGeometry());
    // Without a window manager nothing gives the new window the keyboard; shortcuts work at once.
    form.activateWindow();
    // Files given on the command line (a file manager's "Open with") open once the loop runs,
    // in the window at its final size.
    const QStringList files = app.arguments().mid(1);
    if (!files.isEmpty()) QTimer::singleShot(0, &form, [&form, files] { form.OpenFiles(files); });
    return app.exec();
}
