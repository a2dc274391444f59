// Making the controls of the program's fixed-layout dialogs: each at its own place, named so that
// tests find it; and the few behaviours several dialogs share.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QDialog;

namespace rasto {

// A label at (x, y), as large as its text; named when a name is given.
inline QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y,
                        const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A control made from args and its parent (new W(args..., parent)), named and placed.
template <class W, class... Args>
W* AddControl(QWidget* parent, const char* name, QRect place, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(place);
    return w;
}

// Moves a shown window so that its frame is centred on the free area of its screen.
inline void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) +
                 (window->pos() - frame.topLeft()));
}

// `target` (a swatch, a picture, a link) is clicked as a button is: a left press on it, then the
// left button released inside it, calls `onClick`. Its presses and releases go no further.
void ClickLikeButton(QWidget* target, std::function<void()> onClick);

// Escape leaves `dialog` open, for a dialog with no button that cancels; other keys reach it as
// before.
void IgnoreEscape(QDialog* dialog);

} // namespace rasto
