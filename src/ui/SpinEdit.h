// TSpinEdit: the spin field of the program's dialogs (sizes, the text's size, the compression
// degree). Digits may be typed freely (at most four characters unless set otherwise, a sign
// included), the arrows stop at the range's ends, and on losing focus the text is brought into
// the range (an empty or unreadable text becomes the minimum).
#pragma once

#include <QSpinBox>
#include <optional>

namespace rasto {

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The typed text as a whole number, if it is one.
    std::optional<int> TypedValue() const;
    // What losing focus does: the text becomes the value brought into the range.
    void BringIntoRange();
    // Replaces the shown text as typing would (TextChanged follows when it differs).
    void SetText(const QString& text);
    void SetMaxTypedLength(int length) { FMaxTypedLength = length; }

signals:
    // Any change of the shown text: typing, the arrows, focus loss.
    void TextChanged();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString FShownText;
    int FMaxTypedLength = 4;

    void NoteText();
};

} // namespace rasto
