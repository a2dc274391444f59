// TOImg: an image control that tells its owner when the mouse enters and leaves it.
//
// It shows `Picture` at its top-left corner, or stretched to the control's size when `Stretch`
// is set, nearest neighbour, painting only the exposed part. OnMouseEnter and OnMouseLeave are
// called with the control as sender once per crossing of its edge (moves inside do not repeat
// them); unassigned, the crossing is ignored. The mouse handlers get positions in the control's
// own pixels; a pressed button keeps them coming while the mouse is outside, as Qt grabs it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

namespace rasto {

class TOImg : public QWidget {
    Q_OBJECT
public:
    explicit TOImg(QWidget* parent = nullptr);

    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& picture); // repaints
    bool Stretch() const { return FStretch; }
    void SetStretch(bool stretch);

    std::function<void(TOImg* sender)> OnMouseEnter;
    std::function<void(TOImg* sender)> OnMouseLeave;
    std::function<void(TOImg* sender, Qt::MouseButton button, QPoint pos)> OnMouseDown;
    std::function<void(TOImg* sender, QPoint pos)> OnMouseMove;
    std::function<void(TOImg* sender, Qt::MouseButton button, QPoint pos)> OnMouseUp;
    std::function<void(TOImg* sender)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QImage FPicture;
    bool FStretch = false;
};

} // namespace rasto
