// Every modal question and dialog of the program passes through this one seam, owned by the main
// window: the real implementation shows Qt dialogs, tests install one that answers as scripted.
#pragma once

#include "raster/Color.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace rasto {

class Dialogs {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Dialogs() = default;

    // A Yes / No / Cancel question with a warning icon (the save prompt of a closing document).
    virtual Answer Ask(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A file to open; filters as "Text (*.a;*.b)". Empty when cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const QStringList& filters) = 0;
    // A file to save; `defaultFilter` indexes `filters`; `defaultSuffix` without the dot.
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QStringList& filters,
                                                int defaultFilter,
                                                const QString& defaultSuffix) = 0;
    // The same, asking before an existing file is replaced (a dialog of its own, which keeps its
    // folder apart). Unless overridden, it asks as SaveFileName does.
    virtual std::optional<QString> SaveFileNameAskingOverwrite(QWidget* parent,
                                                               const QStringList& filters,
                                                               int defaultFilter,
                                                               const QString& defaultSuffix) {
        return SaveFileName(parent, filters, defaultFilter, defaultSuffix);
    }
    // A colour, starting at `initial`. Empty when cancelled.
    virtual std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) = 0;
    // The application's one error report: message box with an error icon and OK.
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// After a modal dialog of `parent` closed: its window is activated and its active document (or
// the window itself) takes the keyboard focus. With no window manager the X server gives the
// focus to no window when a dialog goes, and keys would reach nothing until a click.
void ReturnFocus(QWidget* parent);

// The seam in force: the Qt one unless a test installed another (nullptr puts the Qt one back).
Dialogs& AppDialogs();
void SetAppDialogs(Dialogs* dialogs);

// The program's one error report over `parent`, captioned with the program's title: the text with
// a full stop added when it has none.
void ReportError(QWidget* parent, const QString& appTitle, const QString& text);
// The text the error report gives for an error: "Out of memory" for a lack of memory, else its
// own.
QString ErrorText(const std::exception& e);
// Runs `body`; an error leaving it is reported so ("Out of memory" for a lack of memory). True when
// `body` finished.
bool Guarded(QWidget* parent, const QString& appTitle, const std::function<void()>& body);

} // namespace rasto
