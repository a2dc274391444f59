// TExTrackBar: a horizontal slider whose press, move and release a form can handle (the pen-size
// slider). The handlers get positions in the slider's own pixels and run before the slider's own
// handling, so dragging the handle works as before whether they are assigned or not.
#pragma once

#include <QPoint>
#include <QSlider>
#include <functional>

namespace rasto {

class TExTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TExTrackBar(QWidget* parent = nullptr);

    std::function<void(TExTrackBar* sender, Qt::MouseButton button, QPoint pos)> OnMouseDown;
    std::function<void(TExTrackBar* sender, QPoint pos)> OnMouseMove;
    std::function<void(TExTrackBar* sender, Qt::MouseButton button, QPoint pos)> OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

} // namespace rasto
