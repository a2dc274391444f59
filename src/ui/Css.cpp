/*
 * Turns a label's mouse events into optional callbacks, remembering a left press in FPressed until
 * the next press or release.
 */
#include "Css.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace rasto {

TCss::TCss(QWidget* parent) : QLabel(parent) {}

TCss::TCss(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TCss::enterEvent(QEnterEvent* e) {
    if (OnMouseEnter) OnMouseEnter(this);
    e->accept();
}

void TCss::leaveEvent(QEvent* e) {
    if (OnMouseLeave) OnMouseLeave(this);
    e->accept();
}

void TCss::mousePressEvent(QMouseEvent* e) {
    FPressed = e->button() == Qt::LeftButton;
    QLabel::mousePressEvent(e);
}

void TCss::mouseReleaseEvent(QMouseEvent* e) {
    // Dragging out before releasing cancels the click, and so does pressing another button
    // meanwhile, since each press overwrites FPressed.
    bool click =
        FPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(e);
    if (click && OnClick) OnClick(this);
}

} // namespace rasto
