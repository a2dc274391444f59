#include "app/MainWindow.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rasto::TForm1 form;
    // Centred at its design size when restored, maximised at start.
    if (QScreen* screen = form.screen())
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             screen->availableGeometry()));
    form.showMaximized();
    return app.exec();
}
