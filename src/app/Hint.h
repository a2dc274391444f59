// A hint "Short|Long": the short part is the tooltip, the long part goes to the status bar. A
// hint without "|" is both; an empty hint sets nothing.
#pragma once

#include <QAction>
#include <QString>
#include <QWidget>

namespace rasto {

struct HintParts {
    QString Short;
    QString Long;
};

inline HintParts SplitHint(const QString& hint) {
    const auto bar = hint.indexOf(QLatin1Char('|'));
    if (bar < 0) return {hint, hint};
    return {hint.left(bar), hint.mid(bar + 1)};
}

// For QAction and QWidget alike.
template <class Target> void SetHint(Target* target, const QString& hint) {
    if (hint.isEmpty()) return;
    const HintParts parts = SplitHint(hint);
    target->setToolTip(parts.Short);
    target->setStatusTip(parts.Long);
}

} // namespace rasto
