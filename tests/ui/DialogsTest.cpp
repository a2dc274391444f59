// The Qt side of the dialog seam: what the real message boxes and file dialogs show.
#include "ui/Dialogs.h"
#include "app/Translation.h"
#include "raster/Error.h"
#include "support/ModalWatchdog.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

using namespace rasto;

namespace {

// Every test here shows real dialogs; one left open ends the test instead of hanging it.
class QtDialogs : public ::testing::Test {
    // A member of the fixture, so it is running before each test's body starts and until after it
    // ends.
    ModalWatchdog FWatchdog;
};

} // namespace

TEST_F(QtDialogs, SavePromptIsAWarningWithYesNoAndCancel) {
    QWidget parent;
    // Starts as a value the test does not expect, so a script that never ran fails the checks
    // below.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    int buttons = 0;
    // The script is set up before Ask, because Ask does not return until the box is closed. It
    // reads the box while it is still open, then clicks Cancel to end the wait; the captured
    // locals outlive it.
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
TEST_F(QtDialogs, SavePromptButtonsArePolish) {
    // The translator must be installed before the box is made, as the button texts are taken then.
    // Its destructor removes it from the application, so the other tests do not inherit Polish
    // buttons.
    std::unique_ptr<QTranslator> polish(InstallQtTranslation(*QCoreApplication::instance()));
    ASSERT_NE(polish, nullptr) << "Qt's Polish translation (qt6-translations-l10n) is missing";
    QWidget parent;
    QStringList texts;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        // The texts are collected in this loop's order, not the order the box lays its buttons out
        // in. The "&" marking the mnemonic is dropped, since only the words matter.
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box->button(b)->text().remove(QLatin1Char('&'));
        box->button(QMessageBox::Cancel)->click();
    });
    AppDialogs().Ask(&parent, QStringLiteral("Title"), QStringLiteral("Q?"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Tak"), QStringLiteral("Nie"),
                                  QStringLiteral("Anuluj")}));
}

TEST_F(QtDialogs, ErrorReportIsACriticalBoxWithOk) {
    QWidget parent;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        buttons = static_cast<int>(box->standardButtons());
        box->button(QMessageBox::Ok)->click();
    });
    AppDialogs().ShowError(&parent, QStringLiteral("Title"), QStringLiteral("Nie można."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, static_cast<int>(QMessageBox::Ok));
}

TEST_F(QtDialogs, FileDialogFiltersMatchEveryListedPattern) {
    QWidget parent;
    QStringList filters;
    QString selected, suffix;
    // Starts true, the opposite of what is expected, so the last check holds only if the script
    // has read the option.
    bool confirms = true;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        suffix = d->defaultSuffix();
        confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
        d->reject();
    });
    // The program separates patterns by semicolons, while Qt splits them at spaces, so
    // "(*.gif;*.bmp)" must reach the dialog as "(*.gif *.bmp)". The index 1 passed below counts
    // from zero and picks "Bitmaps".
    const QStringList given = {QStringLiteral("All (*.gif;*.bmp)"),
                               QStringLiteral("Bitmaps (*.bmp)")};
    EXPECT_FALSE(AppDialogs().SaveFileName(&parent, given, 1, QStringLiteral("bmp")));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("All (*.gif *.bmp)"),
                                    QStringLiteral("Bitmaps (*.bmp)")}));
    EXPECT_EQ(selected, QStringLiteral("Bitmaps (*.bmp)"));
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_FALSE(confirms);
}

TEST_F(QtDialogs, FileTypesShowTheProgramsTextsAndFilterByTheirPatterns) {
    QWidget parent;
    QStringList shown, firstPatterns, secondPatterns;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        // These are children of Qt's own file dialog, which a native one would not have. If either
        // is not found, the lists stay empty and the checks fail without a null pointer being
        // used.
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* model = d->findChild<QFileSystemModel*>();
        if (combo && model) {
            for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
            // Choosing an entry as the user does: the patterns follow its position.
            combo->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the script emits it itself.
            emit combo->activated(1);
            secondPatterns = model->nameFilters();
            // The second entry is tried first, so coming back to the first one is a real change
            // and its patterns are not just those set at opening.
            combo->setCurrentIndex(0);
            emit combo->activated(0);
            firstPatterns = model->nameFilters();
        }
        d->reject();
    });
    const QStringList given = {QStringLiteral("All (*.gif;*.bmp)"),
                               QStringLiteral("Bitmaps (*.bmp)")};
    EXPECT_FALSE(AppDialogs().OpenFileName(&parent, given));
    // The list shows the texts as given, semicolons included, although the model below filters by
    // the separate patterns.
    EXPECT_EQ(shown, given);
    EXPECT_EQ(firstPatterns, (QStringList{QStringLiteral("*.gif"), QStringLiteral("*.bmp")}));
    EXPECT_EQ(secondPatterns, QStringList{QStringLiteral("*.bmp")});
}

// A whole path typed into the name field: the next showing opens in that file's folder and
// offers its name, in both file dialogs.
TEST_F(QtDialogs, FileDialogsKeepTheFolderAndNameOfTheFileChosen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file lies one folder below the directory the script sets, so the folder remembered can
    // only come from the file chosen.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("obrazy")));
    const QString folder = QDir(dir.path()).absoluteFilePath(QStringLiteral("obrazy"));
    const QString file = folder + QStringLiteral("/kot.bmp");
    QFile bytes(file);
    // An empty file is enough, but it has to exist: the open dialog does not accept a name it
    // cannot find.
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    bytes.close();
    const QStringList filters = {QStringLiteral("Bitmaps (*.bmp)")};
    // Both dialogs are wrapped in the same signature, so one loop puts them through the same two
    // showings.
    const struct {
        const char* Name;
        std::function<std::optional<QString>(QWidget*)> Show;
    } kDialogs[] = {
        {"open", [&](QWidget* p) { return AppDialogs().OpenFileName(p, filters); }},
        {"save",
         [&](QWidget* p) {
             return AppDialogs().SaveFileName(p, filters, 0, QStringLiteral("bmp"));
         }},
    };
    for (const auto& c : kDialogs) {
        QWidget parent;
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            d->setDirectory(dir.path());
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(file);
            // QFileDialog declares accept as protected, but as a slot it can still be called by
            // name. In the save dialog the file already exists; with the overwrite question turned
            // off, no second box interrupts.
            QMetaObject::invokeMethod(d, "accept");
        });
        EXPECT_EQ(c.Show(&parent), std::optional<QString>(file)) << c.Name;
        QString folderShown, nameShown;
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            folderShown = d->directory().absolutePath();
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                nameShown = name->text();
            d->reject();
        });
        // Rejecting gives no value, yet the dialog had already opened in "obrazy" with "kot.bmp"
        // in the name field, from the showing before.
        EXPECT_FALSE(c.Show(&parent)) << c.Name;
        EXPECT_EQ(folderShown, folder) << c.Name;
        EXPECT_EQ(nameShown, QStringLiteral("kot.bmp")) << c.Name;
    }
}

namespace {

void ShowAndForgetToClose() {
    // Made before the box, since exec blocks and nothing here clicks OK; only the watchdog can
    // bring it back.
    ModalWatchdog watchdog(200);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Title"), QStringLiteral("left open"),
                    QMessageBox::Ok);
    box.exec();
}

} // namespace

// A dialog that a test's script leaves open ends the test with a failure instead of hanging it.
TEST(ModalWatchdogTest, ClosesADialogLeftOpenAndFailsTheTest) {
    // The failure is caught here and turned into a pass: the macro wants exactly one non-fatal
    // failure whose message contains "stayed open".
    EXPECT_NONFATAL_FAILURE(ShowAndForgetToClose(), "stayed open");
}

namespace {

struct GuardedCase {
    const char* Name;
    std::function<void()> Body;
    // What Guarded should return: true when the body ran to its end, false when an exception left
    // it.
    bool Finished;
    const char* Reported; // nullptr: nothing reported
};

// A report ends in exactly one full stop: "Cannot open file" gains one, while a text that has one
// is left alone. bad_alloc gets a fixed text rather than its own what().
const GuardedCase kGuardedCases[] = {
    {"FinishedReportsNothing", [] {}, true, nullptr},
    {"ErrorGetsAFullStop", [] { throw Error("Cannot open file"); }, false, "Cannot open file."},
    {"TextEndingInAFullStopKeepsIt", [] { throw Error("Nie można zapisać pliku."); }, false,
     "Nie można zapisać pliku."},
    {"LackOfMemory", [] { throw std::bad_alloc(); }, false, "Out of memory."},
};

class GuardedTest : public ::testing::TestWithParam<GuardedCase> {};

} // namespace

TEST_P(GuardedTest, AnErrorLeavingTheBodyGoesToTheErrorReport) {
    // Made before Guarded runs, so the report is recorded in Errors as a caption and text pair and
    // no real box waits for a click.
    ScriptedDialogs dialogs;
    QWidget owner;
    const bool finished = Guarded(&owner, QStringLiteral("Title"), GetParam().Body);
    EXPECT_EQ(finished, GetParam().Finished);
    if (!GetParam().Reported) {
        EXPECT_TRUE(dialogs.Errors.empty());
        return;
    }
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(dialogs.Errors[0].first, QStringLiteral("Title"));
    // The expected texts are UTF-8 and one holds Polish letters, so they are decoded as such
    // before comparing.
    EXPECT_EQ(dialogs.Errors[0].second, QString::fromUtf8(GetParam().Reported));
}

// The case's Name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(, GuardedTest, ::testing::ValuesIn(kGuardedCases),
                         [](const auto& info) { return std::string(info.param.Name); });
