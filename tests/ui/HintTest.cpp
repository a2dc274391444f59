// The painted hint window: placement by the cursor's quarter of the screen, its width for short
// and long hints, "&" shown, the painting of strip, arrow and footer, and the hint timing.
#include "app/Appearance.h"
#include "app/MainWindow.h"
#include "ui/VexHint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace rasto {
namespace {

const QRect kScreen(0, 0, 1280, 1024);

struct PlacementCase {
    const char* Name;
    QPoint Cursor;
    int Corner;
    QRect Bounds; // for a 100 x 20 text rectangle and a caption 40 wide
};

TEST(LayoutHintTest, EachQuarterPutsTheWindowDiagonallyAwayFromTheCursor) {
    const PlacementCase cases[] = {
        // Top left: below right, 12 pixels away (the cursor's shape is there).
        {"top left", {100, 100}, 1, QRect(112, 112, 100, 34)},
        // Top right: below left, 5 pixels away.
        {"top right", {1000, 100}, 0, QRect(1000 - 5 - 100, 105, 100, 34)},
        {"bottom left", {100, 900}, 3, QRect(105, 900 - 5 - 34, 100, 34)},
        {"bottom right", {1000, 900}, 2, QRect(1000 - 5 - 100, 900 - 5 - 34, 100, 34)},
        // A point on a dividing line belongs to the right or lower quarter.
        {"on the vertical line", {640, 100}, 0, QRect(640 - 5 - 100, 105, 100, 34)},
        {"on the horizontal line", {100, 512}, 3, QRect(105, 512 - 5 - 34, 100, 34)},
        {"on both lines", {640, 512}, 2, QRect(640 - 5 - 100, 512 - 5 - 34, 100, 34)},
        {"just left and above the middle", {639, 511}, 1, QRect(651, 523, 100, 34)},
    };
    for (const PlacementCase& c : cases) {
        const HintPlacement p = LayoutHint(c.Cursor, kScreen, QSize(100, 20), 40);
        EXPECT_EQ(p.Corner, c.Corner) << c.Name;
        EXPECT_EQ(p.Bounds, c.Bounds) << c.Name;
    }
}

TEST(LayoutHintTest, QuartersAreCountedOnTheScreenThatHoldsTheCursor) {
    // A second screen to the right of the first.
    const QRect second(1280, 0, 1000, 800);
    EXPECT_EQ(LayoutHint({1300, 10}, second, QSize(50, 20), 10).Corner, 1);
    EXPECT_EQ(LayoutHint({2270, 790}, second, QSize(50, 20), 10).Corner, 2);
}

TEST(LayoutHintTest, WidthIsTheTextsOrTheCaptionsPlus30WhicheverIsWider) {
    struct WidthCase {
        const char* Name;
        int TextWidth, CaptionWidth, Expected;
    } cases[] = {
        {"short text", 40, 60, 90},
        {"text as wide as caption plus 30", 90, 60, 90},
        {"text one wider", 91, 60, 91},
        {"long text", 400, 60, 400},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(
            LayoutHint({10, 10}, kScreen, QSize(c.TextWidth, 19), c.CaptionWidth).Bounds.width(),
            c.Expected)
            << c.Name;
}

class HintWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>();
        Form->resize(800, 600);
        Hint = MainHint(*Form);
        ASSERT_NE(Hint, nullptr);
    }
    void TearDown() override {
        Form.reset();
        QApplication::processEvents();
    }

    // Shows text as the hint window does for a cursor at cursor; returns the painted window.
    QImage Show(const QString& text, QPoint cursor) {
        Window.ActivateHint(text, cursor, kScreen);
        return Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The height of one line of wrapped hint text.
    int LineHeight() const {
        return QFontMetrics(Hint->Font())
            .boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, QStringLiteral("X"))
            .height();
    }

    int CaptionWidth() const {
        return QFontMetrics(TMHintWindow::CaptionFont()).horizontalAdvance(Hint->Caption);
    }

    std::unique_ptr<TForm1> Form;
    TMHint* Hint = nullptr;
    TMHintWindow Window;
};

TEST_F(HintWindowTest, MainWindowHintHasItsSettings) {
    EXPECT_EQ(Hint->objectName(), QStringLiteral("MHint1"));
    EXPECT_EQ(Hint->MaxHintWidth, 600);
    EXPECT_EQ(Hint->Font().pixelSize(), 11);
    EXPECT_EQ(Hint->ColorArrowBackground(), QColor(255, 210, 83));
    EXPECT_EQ(Hint->ColorBackground(), QColor(Qt::white));
    EXPECT_FALSE(Hint->Caption.isEmpty());
    EXPECT_EQ(Hint->Caption, Hint->Caption.toUpper());
}

TEST_F(HintWindowTest, ShortHintIsAsWideAsTheCaptionPlus30) {
    Show(QStringLiteral("Nowy"), {100, 100});
    EXPECT_EQ(Window.FHint, Hint);
    EXPECT_EQ(Window.width(), CaptionWidth() + 30);
    EXPECT_EQ(Window.height(), LineHeight() + 20);
}

TEST_F(HintWindowTest, LongHintIsAsWideAsItsTextPlus22AndWrapsAt578) {
    const QFontMetrics fm(Hint->Font());
    const QString oneLine = QStringLiteral("Kliknij aby dowiedzieć się więcej o programie Rasto");
    Show(oneLine, {100, 100});
    EXPECT_EQ(Window.width(), fm.boundingRect(oneLine).width() + 22);

    QString many;
    while (fm.horizontalAdvance(many) < 1500) many += QStringLiteral("słowo ");
    Show(many, {100, 100});
    EXPECT_LE(Window.width(), 600);
    EXPECT_GT(Window.width(), 500);
    EXPECT_GE(Window.height(), 3 * LineHeight() + 20);
}

TEST_F(HintWindowTest, AmpersandIsShownNotTakenAsAMnemonic) {
    const QFontMetrics fm(Hint->Font());
    QString text;
    while (fm.horizontalAdvance(text) < 2 * (CaptionWidth() + 30)) text += QStringLiteral("&&");
    Show(text, {100, 100});
    const QRect wrap(0, 0, 578, 1000);
    EXPECT_EQ(Window.width(), fm.boundingRect(wrap, Qt::TextWordWrap, text).width() + 22);
    // Taken as mnemonics, every pair would be one "&" and the window about half as wide.
    EXPECT_GT(Window.width(),
              fm.boundingRect(wrap, Qt::TextWordWrap | Qt::TextShowMnemonic, text).width() + 60);
}

TEST_F(HintWindowTest, StripArrowAndFooterFollowTheQuarter) {
    struct PaintCase {
        const char* Name;
        QPoint Cursor;
        int Corner;
        bool StripLeft;
        bool ArrowTop;
    } cases[] = {
        {"top left", {100, 100}, 1, true, true},
        {"top right", {1000, 100}, 0, false, true},
        {"bottom left", {100, 900}, 3, true, false},
        {"bottom right", {1000, 900}, 2, false, false},
    };
    const QColor strip(255, 210, 83);
    for (const PaintCase& c : cases) {
        const QImage img = Show(QStringLiteral("Otwórz"), c.Cursor);
        const int w = img.width(), h = img.height();
        EXPECT_EQ(Window.FCorner, c.Corner) << c.Name;
        // The frame.
        EXPECT_EQ(img.pixelColor(0, h / 2), QColor(Qt::black)) << c.Name;
        EXPECT_EQ(img.pixelColor(w - 1, h / 2), QColor(Qt::black)) << c.Name;
        // The strip, 14 pixels wide on the cursor's side; white beyond it at the top.
        const int stripX = c.StripLeft ? 8 : w - 9;
        const int fieldX = c.StripLeft ? 16 : w - 17;
        const int midY = c.ArrowTop ? h - 3 : 3; // away from the arrow
        EXPECT_EQ(img.pixelColor(stripX, midY), strip) << c.Name;
        EXPECT_EQ(img.pixelColor(fieldX, 2), QColor(Qt::white)) << c.Name;
        // The arrow's head sits at its anchor, 2 pixels into the strip's corner by the cursor.
        const int ax = c.StripLeft ? 3 : w - 4;
        const int ay = c.ArrowTop ? 3 : h - 4;
        EXPECT_EQ(QPoint(Window.FArrowX, Window.FArrowY), QPoint(ax, ay)) << c.Name;
        EXPECT_EQ(img.pixelColor(ax, ay), QColor(Qt::black)) << c.Name;
        // Its stroke runs 6 pixels along the strip's edge from the head.
        EXPECT_EQ(img.pixelColor(ax, c.ArrowTop ? ay + 5 : ay - 5), QColor(Qt::black)) << c.Name;
        // The black footer band takes the bottom of the text field, its caption on it.
        const int bandX = c.StripLeft ? 15 : 1;
        EXPECT_EQ(img.pixelColor(bandX, h - 2), QColor(Qt::black)) << c.Name;
        EXPECT_EQ(img.pixelColor(bandX, 18), QColor(Qt::black)) << c.Name;
        bool captionPainted = false;
        const int fieldLeft = c.StripLeft ? 15 : 1, fieldRight = c.StripLeft ? w - 1 : w - 15;
        for (int y = 19; y < h - 1; ++y)
            for (int x = fieldLeft; x < fieldRight; ++x)
                captionPainted |= img.pixelColor(x, y).red() > 128 &&
                                  img.pixelColor(x, y).blue() < img.pixelColor(x, y).red();
        EXPECT_TRUE(captionPainted) << c.Name;
    }
}

TEST_F(HintWindowTest, OneLineBandIsTheBottom14PixelsInsideTheFrame) {
    const QImage img = Show(QStringLiteral("Nowy"), {100, 100});
    const int h = img.height();
    ASSERT_EQ(h, LineHeight() + 20);
    const int x = img.width() / 2;
    // The band's top edge follows the text's line height; its bottom ends at the frame.
    int top = h - 2;
    while (top > 0 && img.pixelColor(15, top - 1) == QColor(Qt::black)) --top;
    EXPECT_EQ(h - 1 - top, LineHeight() + 1);
    EXPECT_EQ(top, 18);
    EXPECT_EQ(img.pixelColor(x, h - 1), QColor(Qt::black));
}

class HintTimingTest : public HintWindowTest {};

TEST_F(HintTimingTest, EnteringAControlShowsItsShortHintAfterThePauseAndLeavingHidesIt) {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    auto* button = Form->findChild<QToolButton*>(QStringLiteral("ToolButton3"));
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(Hint->Target(), button);
    EXPECT_FALSE(Hint->Window()->isVisible()); // the pause first
    EXPECT_TRUE(QTest::qWaitFor([&] { return Hint->Window()->isVisible(); }, 3000));
    EXPECT_EQ(Hint->Window()->Text(), QStringLiteral("Otwórz"));

    // Qt's own tooltip event is taken.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(QApplication::sendEvent(button, &help));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(Hint->Window()->isVisible());
    EXPECT_EQ(Hint->Target(), nullptr);
}

TEST_F(HintTimingTest, APressHidesTheHintAndControlsWithoutHintShowNone) {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    auto* button = Form->findChild<QToolButton*>(QStringLiteral("ToolButton1"));
    Hint->Window(); // made
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    Hint->ShowNow();
    ASSERT_TRUE(Hint->Window()->isVisible());
    // A press anywhere (here on the client area) puts the hint away.
    auto* area = Form->findChild<QMdiArea*>(QStringLiteral("ClientArea"));
    QTest::mousePress(area->viewport(), Qt::LeftButton);
    EXPECT_FALSE(Hint->Window()->isVisible());
    QTest::mouseRelease(area->viewport(), Qt::LeftButton);

    auto* quiet = Form->findChild<QToolButton*>(QStringLiteral("ToolButton54"));
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(quiet->toolTip().isEmpty());
    Hint->ShowNow();
    ASSERT_TRUE(Hint->Window()->isVisible());
    QApplication::sendEvent(quiet, &enter);
    EXPECT_EQ(Hint->Target(), nullptr);
    EXPECT_FALSE(Hint->Window()->isVisible());
    Hint->ShowNow();
    EXPECT_FALSE(Hint->Window()->isVisible());
}

TEST_F(HintTimingTest, OnShowHintMayChangeOrRefuseTheHint) {
    auto* button = Form->findChild<QToolButton*>(QStringLiteral("ToolButton15"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    Hint->OnShowHint = [](QString& text, bool&) { text += QStringLiteral(" & więcej"); };
    Hint->ShowNow();
    EXPECT_EQ(Hint->Window()->Text(), QStringLiteral("Zapisz & więcej"));
    Hint->HideHint();
    Hint->OnShowHint = [](QString&, bool& canShow) { canShow = false; };
    Hint->ShowNow();
    EXPECT_FALSE(Hint->Window()->isVisible());
}

} // namespace
} // namespace rasto
