#pragma once

#include <QMainWindow>

namespace rasto {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

} // namespace rasto
