/*
 * Adds behaviour to existing widgets through event filters, with no subclassing. Each filter
 * object is a child of the widget it watches and is deleted with it.
 */
#include "FormControls.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

namespace rasto {

namespace {

class ButtonClick final : public QObject {
public:
    ButtonClick(QWidget* target, std::function<void()> onClick)
        : QObject(target), FTarget(target), FOnClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != FTarget) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a double click counts as a press.
        case QEvent::MouseButtonDblClick:
            // Other buttons are swallowed too, but only the left one arms the click.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) FPressed = true;
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton) return true;
            // A press dragged outside and released there gives no click.
            const bool click = FPressed && FTarget->rect().contains(me->position().toPoint());
            // Cleared before the callback, which may run an event loop of its own and bring new
            // mouse events here.
            FPressed = false;
            if (click) FOnClick();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* FTarget;
    std::function<void()> FOnClick;
    bool FPressed = false;
};

class EscapeIgnored final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != parent() || e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Escape) return false;
        // Returning true keeps the key from QDialog's own handler, which would reject the dialog
        // on Escape.
        key->accept();
        return true;
    }
};

} // namespace

void ClickLikeButton(QWidget* target, std::function<void()> onClick) {
    target->installEventFilter(new ButtonClick(target, std::move(onClick)));
}

void IgnoreEscape(QDialog* dialog) {
    dialog->installEventFilter(new EscapeIgnored(dialog));
}

} // namespace rasto
