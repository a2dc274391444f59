#include "app/MainWindow.h"
#include "app/WindowManager.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rasto::TForm1 form;
    // Centred at its design size when restored, maximised at start.
    QScreen* screen = form.screen();
    if (screen)
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             screen->availableGeometry()));
    form.showMaximized();
    // With nothing to maximise it, the window takes the whole available screen itself.
    if (screen && !rasto::WindowManagerMaximises()) form.setGeometry(screen->availableGeometry());
    return app.exec();
}
