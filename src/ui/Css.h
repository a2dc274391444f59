// TCss: a label that tells its owner when the mouse enters and leaves it (the about box's links).
//
// OnMouseEnter and OnMouseLeave are called with the label as sender once per crossing of its
// edge; unassigned, the crossing is ignored. OnClick follows a left press released inside it.
#pragma once

#include <QLabel>
#include <functional>

namespace rasto {

class TCss : public QLabel {
    Q_OBJECT
public:
    explicit TCss(QWidget* parent = nullptr);
    explicit TCss(const QString& text, QWidget* parent = nullptr);

    std::function<void(TCss* sender)> OnMouseEnter;
    std::function<void(TCss* sender)> OnMouseLeave;
    std::function<void(TCss* sender)> OnClick;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

} // namespace rasto
