#include "MainWindow.h"


namespace rasto {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    const QString title = QStringLiteral("Rasto 0.2 \"beta\" by the Rasto team");
    setWindowTitle(title);
    resize(669, 414);
}

} // namespace rasto
