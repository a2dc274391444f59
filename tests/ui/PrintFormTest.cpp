// The keys of the print dialog: Enter prints wherever the focus is, Escape closes without
// printing, and neither opens the printer setup.
#include "ui/printFormU.h"

#include <QApplication>
#include <QCheckBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace rasto {
namespace {

struct KeyCase {
    const char* Name;
    // The control holding the focus when the key is pressed; nullptr: the one the dialog gives
    // the focus to when it opens.
    std::function<QWidget*(TPrintForm&)> Focus;
    Qt::Key Key;
    bool Prints;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.Name;
}

class PrintFormKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PrintFormKeyTest, EnterPrintsAndEscapeCloses) {
    const KeyCase& c = GetParam();
    TPrintForm form;
    bool setupShown = false, pressed = false;
    // Whatever the key opens or leaves open is closed again, so the test always ends.
    QTimer guard;
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* setup = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            setupShown = true;
            setup->reject();
        } else if (form.isVisible() && QApplication::activeModalWidget() == &form) {
            if (pressed) form.reject();
        }
    });
    guard.start();
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QWidget* target = c.Focus ? c.Focus(form) : nullptr;
        if (target) target->setFocus();
        if (!target) target = QApplication::focusWidget();
        EXPECT_NE(target, nullptr);
        if (target) QTest::keyClick(target, c.Key);
        pressed = true;
    });
    const int result = form.exec();
    EXPECT_FALSE(setupShown) << "the printer setup opened";
    EXPECT_EQ(form.ok->isChecked(), c.Prints);
    EXPECT_EQ(result, c.Prints ? QDialog::Accepted : QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PrintFormKeyTest,
    ::testing::Values(
        KeyCase{"EnterAsOpened", nullptr, Qt::Key_Return, true},
        KeyCase{"KeypadEnterAsOpened", nullptr, Qt::Key_Enter, true},
        KeyCase{"EnterOnProperties", [](TPrintForm& f) -> QWidget* { return f.Button2; },
                Qt::Key_Return, true},
        KeyCase{"EnterInCopies", [](TPrintForm& f) -> QWidget* { return f.Copies; }, Qt::Key_Return,
                true},
        KeyCase{"EnterOnOrientation", [](TPrintForm& f) -> QWidget* { return f.RadioButton2; },
                Qt::Key_Return, true},
        KeyCase{"EscapeAsOpened", nullptr, Qt::Key_Escape, false},
        KeyCase{"EscapeOnProperties", [](TPrintForm& f) -> QWidget* { return f.Button2; },
                Qt::Key_Escape, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PrintFormTest, PrintIsTheDefaultButton) {
    TPrintForm form;
    EXPECT_TRUE(form.Button1->isDefault());
    EXPECT_FALSE(form.Button2->autoDefault());
}

} // namespace
} // namespace rasto
