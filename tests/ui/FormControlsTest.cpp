// The behaviours the dialogs share: a control clicked as a button is, and Escape that leaves a
// dialog open; driven by simulated mouse and keys on real widgets.
#include "ui/FormControls.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace rasto;

namespace {

// Counts the presses and releases that reach it from its children.
class Host : public QWidget {
public:
    int Presses = 0;
    int Releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++Releases; }
};

struct ClickCase {
    const char* Name;
    std::function<void(QWidget* target)> Mouse; // on a 40 x 20 target
    int Clicks;
};

const ClickCase kClickCases[] = {
    {"LeftClickInside", [](QWidget* t) { QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(5, 5)); },
     1},
    {"LeftClickAtTheLastPixel",
     [](QWidget* t) { QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(39, 19)); }, 1},
    {"ReleasedOutside",
     [](QWidget* t) {
         QTest::mousePress(t, Qt::LeftButton, {}, QPoint(5, 5));
         QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(40, 5));
     },
     0},
    {"RightClick", [](QWidget* t) { QTest::mouseClick(t, Qt::RightButton, {}, QPoint(5, 5)); }, 0},
    {"MiddleClick", [](QWidget* t) { QTest::mouseClick(t, Qt::MiddleButton, {}, QPoint(5, 5)); },
     0},
    // As a widget sees a double click: press, release, double click, release.
    {"DoubleClickIsTwoClicks",
     [](QWidget* t) {
         QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(5, 5));
         QTest::mouseDClick(t, Qt::LeftButton, {}, QPoint(5, 5));
         QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(5, 5));
     },
     2},
};

// A 40 x 20 label clicked as a button and a plain label beside it, shown in a host that counts
// what reaches it.
class SwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window.resize(200, 100);
        Swatch = new QLabel(QStringLiteral("swatch"), &Window);
        Swatch->setGeometry(50, 50, 40, 20);
        Other = new QLabel(QStringLiteral("text"), &Window);
        Other->setGeometry(100, 50, 40, 20);
        ClickLikeButton(Swatch, [this] { ++Clicks; });
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    Host Window;
    QLabel* Swatch = nullptr;
    QLabel* Other = nullptr;
    int Clicks = 0;
};

class ClickLikeButtonTest : public SwatchTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickLikeButtonTest, ClicksOnlyOnALeftPressReleasedInside) {
    GetParam().Mouse(Swatch);
    EXPECT_EQ(Clicks, GetParam().Clicks);
    EXPECT_EQ(Window.Presses, 0) << "the swatch's presses go no further";
    EXPECT_EQ(Window.Releases, 0) << "the swatch's releases go no further";
}

INSTANTIATE_TEST_SUITE_P(, ClickLikeButtonTest, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SwatchTest, TheOtherControlsAreLeftAlone) {
    QTest::mouseClick(Other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(Window.Presses, 1) << "a plain label's press still reaches its parent";
}

// A dialog with a line edit and a default button, shown and active.
class EscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dialog.resize(200, 100);
        Field = new QLineEdit(&Dialog);
        Field->setGeometry(10, 10, 100, 22);
        Ok = new QPushButton(QStringLiteral("OK"), &Dialog);
        Ok->setGeometry(10, 50, 75, 25);
        Ok->setDefault(true);
        QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    }
    void Show() {
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
        Dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
        Field->setFocus();
    }

    QDialog Dialog;
    QLineEdit* Field = nullptr;
    QPushButton* Ok = nullptr;
};

TEST_F(EscapeTest, WithoutItEscapeClosesTheDialog) {
    Show();
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
}

TEST_F(EscapeTest, EscapeLeavesTheDialogOpenFromItOrFromAControl) {
    IgnoreEscape(&Dialog);
    Show();
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_TRUE(Dialog.isVisible());
    QTest::keyClick(&Dialog, Qt::Key_Escape);
    EXPECT_TRUE(Dialog.isVisible());
    QTest::keyClick(Field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(Dialog.isVisible());
}

TEST_F(EscapeTest, OtherKeysReachTheDialogAsBefore) {
    IgnoreEscape(&Dialog);
    Show();
    QTest::keyClicks(Field, QStringLiteral("ab"));
    EXPECT_EQ(Field->text(), QStringLiteral("ab"));
    QTest::keyClick(Field, Qt::Key_Return);
    EXPECT_FALSE(Dialog.isVisible()) << "Enter presses the default button";
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
}

} // namespace
