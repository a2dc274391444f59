// The dialog seam with no dialogs, for benchmarks that run commands: errors are counted and the
// last one kept, nothing else is asked.
#pragma once

#include "ui/Dialogs.h"

namespace rasto::bench {

class CountedErrors final : public Dialogs {
public:
    CountedErrors() { SetAppDialogs(this); }
    ~CountedErrors() override { SetAppDialogs(nullptr); }
    Answer Ask(QWidget*, const QString&, const QString&) override { return Answer::Cancel; }
    std::optional<QString> OpenFileName(QWidget*, const QStringList&) override { return {}; }
    std::optional<QString> SaveFileName(QWidget*, const QStringList&, int,
                                        const QString&) override {
        return {};
    }
    std::optional<TColor> ChooseColor(QWidget*, TColor) override { return {}; }
    void ShowError(QWidget*, const QString&, const QString& text) override {
        ++Count;
        Last = text;
    }
    int Count = 0;
    QString Last;
};

} // namespace rasto::bench
