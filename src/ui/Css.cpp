/*
 * Forwards enter, leave and click on a label to optional callbacks, testing each before the call.
 */
#include "Css.h"

#include "FormControls.h"

#include <QEnterEvent>

namespace rasto {

TCss::TCss(QWidget* parent) : TCss(QString(), parent) {}

TCss::TCss(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // OnClick is looked up at each click, so it may be assigned after construction.
    ClickLikeButton(this, [this] {
        if (OnClick) OnClick(this);
    });
}

void TCss::enterEvent(QEnterEvent* e) {
    if (OnMouseEnter) OnMouseEnter(this);
    e->accept();
}

void TCss::leaveEvent(QEvent* e) {
    if (OnMouseLeave) OnMouseLeave(this);
    e->accept();
}

} // namespace rasto
