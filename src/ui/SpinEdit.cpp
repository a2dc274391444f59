#include "SpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace rasto {

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    // What cannot be read becomes the nearest end of the range, i.e. the minimum.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Typing changes the editor's text; the arrows and focus loss rewrite it with the editor's
    // signals held back, so both routes are watched.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::NoteText);
    connect(this, &QSpinBox::textChanged, this, &TSpinEdit::NoteText);
    FShownText = lineEdit()->text();
}

void TSpinEdit::NoteText() {
    if (lineEdit()->text() == FShownText) return;
    FShownText = lineEdit()->text();
    emit TextChanged();
}

void TSpinEdit::focusOutEvent(QFocusEvent* e) {
    QSpinBox::focusOutEvent(e);
    BringIntoRange();
    NoteText();
}

void TSpinEdit::keyPressEvent(QKeyEvent* e) {
    // Enter belongs to the dialog's default button; the field does not first rewrite an
    // unreadable text into a value that would then be accepted.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->ignore();
        return;
    }
    QSpinBox::keyPressEvent(e);
}

std::optional<int> TSpinEdit::TypedValue() const {
    bool ok = false;
    int v = lineEdit()->text().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

void TSpinEdit::BringIntoRange() {
    int v = TypedValue().value_or(minimum());
    setValue(std::clamp(v, minimum(), maximum()));
    // setValue leaves the text alone when the bounded value did not change.
    QString text = textFromValue(value());
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void TSpinEdit::SetText(const QString& text) {
    lineEdit()->setText(text);
    NoteText();
}

QValidator::State TSpinEdit::validate(QString& input, int& /*pos*/) const {
    if (input.size() > FMaxTypedLength) return QValidator::Invalid;
    for (QChar ch : input)
        if ((ch < u'0' || ch > u'9') && ch != u'-' && ch != u'+') return QValidator::Invalid;
    bool ok = false;
    input.toInt(&ok);
    // A whole number out of the range is still acceptable while typing; focus loss bounds it.
    return ok ? QValidator::Acceptable : QValidator::Intermediate;
}

int TSpinEdit::valueFromText(const QString& text) const {
    bool ok = false;
    int v = text.toInt(&ok);
    return ok ? v : minimum();
}

void TSpinEdit::fixup(QString& input) const {
    bool ok = false;
    int v = input.toInt(&ok);
    input = textFromValue(ok ? std::clamp(v, minimum(), maximum()) : minimum());
}

} // namespace rasto
