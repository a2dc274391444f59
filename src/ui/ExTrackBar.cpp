/*
 * Each mouse override calls its handler, if assigned, and then passes the same event on to
 * QSlider.
 */
#include "ExTrackBar.h"

#include <QMouseEvent>

namespace rasto {

TExTrackBar::TExTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // OnMouseMove hears moves without a pressed button too.
    setMouseTracking(true);
}

void TExTrackBar::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown) OnMouseDown(this, e->button(), e->position().toPoint());
    QSlider::mousePressEvent(e);
}

void TExTrackBar::mouseMoveEvent(QMouseEvent* e) {
    // Inside the handler value() does not yet reflect this move, as QSlider processes it only
    // afterwards.
    if (OnMouseMove) OnMouseMove(this, e->position().toPoint());
    QSlider::mouseMoveEvent(e);
}

void TExTrackBar::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(this, e->button(), e->position().toPoint());
    QSlider::mouseReleaseEvent(e);
}

} // namespace rasto
