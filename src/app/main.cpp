#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rasto::TForm1 form;
    form.showMaximized();
    return app.exec();
}
