#include "Dialogs.h"

#include "QtColor.h"
#include "raster/Error.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>

namespace rasto {

namespace {

// Qt's file dialog splits the patterns of a filter at spaces only, so "*.gif;*.bmp" is given to
// it as "*.gif *.bmp".
QStringList QtFilters(const QStringList& filters) {
    QStringList out;
    for (QString f : filters) {
        const auto open = f.lastIndexOf(QLatin1Char('('));
        if (open >= 0) f = f.left(open) + f.mid(open).replace(QLatin1Char(';'), QLatin1Char(' '));
        out << f;
    }
    return out;
}

// The dialog's list of file types shows each entry as the program names it ("All
// (*.gif;*.pcx;...)"), while Qt matches files by the form given to it; it picks the patterns of
// an entry by its position, not by the text shown.
void ShowFilterTexts(QFileDialog* dialog, const QStringList& filters) {
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!combo || combo->count() != filters.size()) return;
    for (int i = 0; i < filters.size(); ++i) combo->setItemText(i, filters[i]);
}

// The default suffix is the first pattern's of the entry chosen in the list of file types, or
// `fallback` when that has none.
void FollowChosenFilter(QFileDialog* dialog, const QString& fallback) {
    const QString filter = dialog->selectedNameFilter();
    const QString patterns = filter.mid(filter.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    const QString suffix = QFileInfo(patterns.section(QLatin1Char(' '), 0, 0)).suffix();
    dialog->setDefaultSuffix(suffix.isEmpty() || suffix == QLatin1String("*") ? fallback : suffix);
}

// The next showing opens in the folder of the file chosen and offers its name, whether the user
// picked it in the list or typed a whole path.
void RememberChoice(QFileDialog* dialog, const QString& file) {
    const QFileInfo info(file);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
}

class QtDialogs final : public Dialogs {
public:
    Answer Ask(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        const int r = box.exec();
        ReturnFocus(parent);
        if (r == QMessageBox::Yes) return Answer::Yes;
        if (r == QMessageBox::No) return Answer::No;
        return Answer::Cancel;
    }

    std::optional<QString> OpenFileName(QWidget* parent, const QStringList& filters) override {
        if (!FOpen) {
            FOpen = new QFileDialog(parent);
            FOpen->setAcceptMode(QFileDialog::AcceptOpen);
            FOpen->setFileMode(QFileDialog::AnyFile); // a missing file fails at reading
        }
        FOpen->setNameFilters(QtFilters(filters));
        ShowFilterTexts(FOpen, filters);
        const int r = FOpen->exec();
        HideCompleter(FOpen);
        ReturnFocus(parent);
        if (r != QDialog::Accepted || FOpen->selectedFiles().isEmpty()) return {};
        const QString file = FOpen->selectedFiles().first();
        RememberChoice(FOpen, file);
        return file;
    }

    std::optional<QString> SaveFileName(QWidget* parent, const QStringList& filters,
                                        int defaultFilter, const QString& defaultSuffix) override {
        return RunSave(FSave, false, parent, filters, defaultFilter, defaultSuffix);
    }

    std::optional<QString> SaveFileNameAskingOverwrite(QWidget* parent, const QStringList& filters,
                                                       int defaultFilter,
                                                       const QString& defaultSuffix) override {
        return RunSave(FSaveAsking, true, parent, filters, defaultFilter, defaultSuffix);
    }

    std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override {
        QColor c = QColorDialog::getColor(ToQColor(initial), parent);
        ReturnFocus(parent);
        if (!c.isValid()) return {};
        return FromQColor(c);
    }

    void ShowError(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
        ReturnFocus(parent);
    }

private:
    static std::optional<QString> RunSave(QPointer<QFileDialog>& dialog, bool askOverwrite,
                                          QWidget* parent, const QStringList& filters,
                                          int defaultFilter, const QString& defaultSuffix) {
        if (!dialog) {
            dialog = new QFileDialog(parent);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setOption(QFileDialog::DontConfirmOverwrite, !askOverwrite);
            const QStringList qtFilters = QtFilters(filters);
            dialog->setNameFilters(qtFilters);
            if (defaultFilter >= 0 && defaultFilter < qtFilters.size())
                dialog->selectNameFilter(qtFilters[defaultFilter]);
            ShowFilterTexts(dialog, filters);
            // A name typed without an extension takes the chosen entry's.
            QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                             [d = dialog.data()] { FollowChosenFilter(d, QString()); });
        }
        FollowChosenFilter(dialog, defaultSuffix);
        const int r = dialog->exec();
        HideCompleter(dialog);
        ReturnFocus(parent);
        if (r != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
        const QString file = dialog->selectedFiles().first();
        RememberChoice(dialog, file);
        return file;
    }

    // A file name typed and accepted with Enter can leave the name completer's list open after
    // the dialog has gone (with no window manager to close it); it goes with the dialog.
    static void HideCompleter(QFileDialog* dialog) {
        if (!dialog) return;
        for (QCompleter* c : dialog->findChildren<QCompleter*>())
            if (c->popup()) c->popup()->hide();
    }

    // Kept between uses so the dialogs remember their folder and name; they go with their parent.
    QPointer<QFileDialog> FOpen;
    QPointer<QFileDialog> FSave;
    QPointer<QFileDialog> FSaveAsking;
};

Dialogs* gInstalled = nullptr;

} // namespace

void ReturnFocus(QWidget* parent) {
    if (!parent) return;
    QWidget* frame = parent->window();
    frame->activateWindow();
    QWidget* target = frame;
    if (auto* area = frame->findChild<QMdiArea*>())
        if (QMdiSubWindow* active = area->currentSubWindow()) target = active;
    target->setFocus(Qt::ActiveWindowFocusReason);
}

Dialogs& AppDialogs() {
    static QtDialogs qt;
    return gInstalled ? *gInstalled : qt;
}

void SetAppDialogs(Dialogs* dialogs) {
    gInstalled = dialogs;
}

void ReportError(QWidget* parent, const QString& appTitle, const QString& text) {
    QString message = text;
    if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    AppDialogs().ShowError(parent, appTitle, message);
}

bool Guarded(QWidget* parent, const QString& appTitle, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportError(parent, appTitle, ErrorText(e));
    }
    return false;
}

QString ErrorText(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QString::fromUtf8(kOutOfMemoryText);
    return QString::fromUtf8(e.what());
}

} // namespace rasto
