// The Qt side of the dialog seam: what the real message boxes and file dialogs show.
#include "app/Dialogs.h"
#include "app/Translation.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace rasto;

namespace {

// Runs `inspect` on the modal dialog as soon as it is shown.
template <class Dialog> void WhenShown(std::function<void(Dialog*)> inspect) {
    // Has to be called before the code that opens the dialog, because that call blocks in the
    // dialog's own event loop until it is closed. The timer keeps ticking inside that loop, so
    // `inspect` runs there, and it must close the dialog or the test hangs. The timer has no
    // parent and frees itself after the first match.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        // With no modal widget yet, or one of another type, the cast gives null and the next tick
        // tries again.
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            // The timer is in the middle of emitting its signal, and the connection owns this
            // lambda with its copy of `inspect`, so the deletion has to wait until control is back
            // in the event loop.
            timer->deleteLater();
            inspect(d);
        }
    });
    timer->start();
}

} // namespace

// The locals are filled by the callback while Ask() blocks, and checked after it returns. Clicking
// Cancel is what ends the box, so it also decides the answer that Ask() gives back.
TEST(QtDialogs, SavePromptIsAWarningWithYesNoAndCancel) {
    QWidget parent;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        caption = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->standardButtons());
        box->button(QMessageBox::Cancel)->click();
    });
    const auto answer = AppDialogs().Ask(&parent, QStringLiteral("Title"), QStringLiteral("Q?"));
    EXPECT_EQ(answer, Dialogs::Answer::Cancel);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(caption, QStringLiteral("Title"));
    EXPECT_EQ(text, QStringLiteral("Q?"));
    EXPECT_EQ(buttons, static_cast<int>(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
}

// The program speaks Polish whatever the system's language; so do Qt's own buttons.
TEST(QtDialogs, SavePromptButtonsArePolish) {
    // The pointer owns the translator, and destroying a QTranslator takes it out of the
    // application, so the Polish texts do not leak into tests that run later.
    std::unique_ptr<QTranslator> polish(InstallQtTranslation(*QCoreApplication::instance()));
    ASSERT_NE(polish, nullptr) << "Qt's Polish translation (qt6-translations-l10n) is missing";
    QWidget parent;
    QStringList texts;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        // Button texts carry an ampersand before the shortcut letter; it is removed so that "&Tak"
        // would compare equal to "Tak". The loop fixes the order of the expected list.
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box->button(b)->text().remove(QLatin1Char('&'));
        box->button(QMessageBox::Cancel)->click();
    });
    AppDialogs().Ask(&parent, QStringLiteral("Title"), QStringLiteral("Q?"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Tak"), QStringLiteral("Nie"),
                                  QStringLiteral("Anuluj")}));
}

TEST(QtDialogs, ErrorReportIsACriticalBoxWithOk) {
    QWidget parent;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        buttons = static_cast<int>(box->standardButtons());
        // ShowError() returns nothing to check, but it blocks like the prompt does, so the click
        // is needed to get past it.
        box->button(QMessageBox::Ok)->click();
    });
    AppDialogs().ShowError(&parent, QStringLiteral("Title"), QStringLiteral("Nie można."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, static_cast<int>(QMessageBox::Ok));
}

TEST(QtDialogs, FileDialogFiltersMatchEveryListedPattern) {
    QWidget parent;
    QStringList filters;
    QString selected, suffix;
    // Starts as true, the opposite of what is expected, so the last check also fails if the
    // callback never ran.
    bool confirms = true;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        suffix = d->defaultSuffix();
        confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
        d->reject();
    });
    const QStringList given = {QStringLiteral("All (*.gif;*.bmp)"),
                               QStringLiteral("Bitmaps (*.bmp)")};
    // Index 1 picks the second filter of `given`, which is why "Bitmaps (*.bmp)" is expected as
    // the selected one. Rejecting the dialog gives no name. In the filters read back, the
    // semicolons have become spaces, since Qt separates the patterns inside the parentheses by
    // spaces.
    EXPECT_FALSE(AppDialogs().SaveFileName(&parent, given, 1, QStringLiteral("bmp")));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("All (*.gif *.bmp)"),
                                    QStringLiteral("Bitmaps (*.bmp)")}));
    EXPECT_EQ(selected, QStringLiteral("Bitmaps (*.bmp)"));
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_FALSE(confirms);
}

TEST(QtDialogs, FileTypesShowTheProgramsTextsAndFilterByTheirPatterns) {
    QWidget parent;
    QStringList shown, firstPatterns, secondPatterns;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        // These are inner widgets of Qt's own file dialog, found by type and object name. If
        // either is not there the lists stay empty and the checks below fail.
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* model = d->findChild<QFileSystemModel*>();
        if (combo && model) {
            for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
            // Choosing an entry as the user does: the patterns follow its position.
            combo->setCurrentIndex(1);
            // Setting the index from code does not emit activated(), which Qt sends just for a
            // choice by the user, so the test emits it by hand.
            emit combo->activated(1);
            secondPatterns = model->nameFilters();
            // Going back to entry 0 after entry 1 shows that the patterns are replaced on each
            // choice and not left over from the previous one.
            combo->setCurrentIndex(0);
            emit combo->activated(0);
            firstPatterns = model->nameFilters();
        }
        d->reject();
    });
    const QStringList given = {QStringLiteral("All (*.gif;*.bmp)"),
                               QStringLiteral("Bitmaps (*.bmp)")};
    EXPECT_FALSE(AppDialogs().OpenFileName(&parent, given));
    // The user sees the texts with their semicolons exactly as passed in, while the model below
    // gets the separate patterns: "(*.gif;*.bmp)" filters by "*.gif" and "*.bmp".
    EXPECT_EQ(shown, given);
    EXPECT_EQ(firstPatterns, (QStringList{QStringLiteral("*.gif"), QStringLiteral("*.bmp")}));
    EXPECT_EQ(secondPatterns, QStringList{QStringLiteral("*.bmp")});
}
