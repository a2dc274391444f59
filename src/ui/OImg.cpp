/*
 * Paints a stored picture and passes Qt's mouse events on to handlers that the owner may set. The
 * setters only schedule a repaint, and paintEvent later reads the picture and the stretch flag.
 * Mouse events are accepted even when no handler is set, so they do not travel on to the parent
 * widget.
 */
#include "OImg.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace rasto {

TOImg::TOImg(QWidget* parent) : QWidget(parent) {
    // Moves without a pressed button are needed for the palette's colour readout.
    setMouseTracking(true);
}

void TOImg::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

void TOImg::SetStretch(bool stretch) {
    if (FStretch == stretch) return;
    FStretch = stretch;
    update();
}

void TOImg::paintEvent(QPaintEvent* e) {
    // Without a picture nothing is drawn and the widget's background stays visible.
    if (FPicture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setClipRegion(e->region());
    if (FStretch)
        p.drawImage(rect(), FPicture);
    else
        p.drawImage(QPoint(0, 0), FPicture);
}

void TOImg::enterEvent(QEnterEvent* e) {
    if (OnMouseEnter) OnMouseEnter(this);
    e->accept();
}

void TOImg::leaveEvent(QEvent* e) {
    if (OnMouseLeave) OnMouseLeave(this);
    e->accept();
}

void TOImg::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown) OnMouseDown(this, e->button(), e->position().toPoint());
    e->accept();
}

void TOImg::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(this, e->position().toPoint());
    e->accept();
}

void TOImg::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(this, e->button(), e->position().toPoint());
    e->accept();
}

// A double click therefore reaches the owner as down, up, down, double click, up, and each down
// has its matching up.
void TOImg::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click is still a press for the tools; the second press arrives here.
    if (OnMouseDown) OnMouseDown(this, e->button(), e->position().toPoint());
    if (OnDblClick) OnDblClick(this);
    e->accept();
}

} // namespace rasto
