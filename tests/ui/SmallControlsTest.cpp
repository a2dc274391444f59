// The small controls: enter and leave notifications from real mouse moves, the slider's mouse
// handlers, and the status bar's panels and single-text mode.
#include "ui/ALStatusBar.h"
#include "ui/Css.h"
#include "ui/ExTrackBar.h"
#include "ui/OImg.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace rasto;

namespace {

// A window with one control at 50,50, size 62 x 115, and a way to move the mouse over it.
class HostWindow : public ::testing::Test {
protected:
    // Parent of the controls that the tests make with new; it deletes them when the fixture is
    // destroyed, so no test frees them itself.
    QWidget Window;

    // Leaves room round a control covering x 50..111 and y 50..164, so that (10, 10) and (200,
    // 250) are off the control but still in the window.
    void SetUp() override { Window.resize(300, 300); }

    // Called after the controls are made: a child added to a window that is already visible stays
    // hidden until it is shown itself.
    void Show() {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
    // Takes window coordinates, not the control's: with the control at 50,50, window point (60,
    // 60) is its own (10, 10). The wait runs the event loop, so the resulting events are handled
    // before the caller checks its counters.
    void MoveTo(int x, int y) {
        QTest::mouseMove(&Window, QPoint(x, y));
        QTest::qWait(20);
    }
    // Off, on, two moves inside, off again.
    void CrossOnce() {
        for (QPoint p :
             {QPoint(10, 10), QPoint(60, 60), QPoint(70, 80), QPoint(90, 150), QPoint(200, 250)})
            MoveTo(p.x(), p.y());
    }
};

// Holds senders as QObject pointers so that the tests of both control types can share it, and so
// that the sender's identity can be checked as well as the number of calls.
struct Crossings {
    std::vector<QObject*> Enters;
    std::vector<QObject*> Leaves;
};

} // namespace

class TOImgTest : public HostWindow {};

// Steps through the crossing by hand instead of using CrossOnce, because the counts are checked
// between the moves.
TEST_F(TOImgTest, EnterAndLeaveFireOncePerCrossingWithTheControlAsSender) {
    auto* img = new TOImg(&Window);
    img->setGeometry(50, 50, 62, 115);
    Crossings seen;
    int moves = 0;
    img->OnMouseEnter = [&](TOImg* sender) { seen.Enters.push_back(sender); };
    img->OnMouseLeave = [&](TOImg* sender) { seen.Leaves.push_back(sender); };
    img->OnMouseMove = [&](TOImg*, QPoint) { ++moves; };
    Show();

    MoveTo(10, 10);
    MoveTo(60, 60);
    EXPECT_EQ(seen.Enters.size(), 1u);
    EXPECT_EQ(seen.Leaves.size(), 0u);
    MoveTo(70, 80);
    MoveTo(90, 150);
    EXPECT_EQ(seen.Enters.size(), 1u) << "moves inside must not repeat the notification";
    EXPECT_EQ(seen.Leaves.size(), 0u);
    MoveTo(200, 250);
    // Asserted, not just expected, because the lines below index element 0.
    ASSERT_EQ(seen.Enters.size(), 1u);
    ASSERT_EQ(seen.Leaves.size(), 1u);
    EXPECT_EQ(seen.Enters[0], img);
    EXPECT_EQ(seen.Leaves[0], img);
    // Three moves land inside, at (60, 60), (70, 80) and (90, 150); asking for only two leaves
    // open whether the entering one is reported as a move.
    EXPECT_GE(moves, 2) << "moves without a button reach the owner (the palette readout)";

    // A second crossing must notify again, which shows that the leave put the control back in its
    // outside state.
    MoveTo(100, 100);
    MoveTo(5, 5);
    EXPECT_EQ(seen.Enters.size(), 2u);
    EXPECT_EQ(seen.Leaves.size(), 2u);
}

// The real check is that the crossings run to the end with no handler set; the visibility test
// only gives the case something to assert.
TEST_F(TOImgTest, WithoutHandlersTheCrossingsAreIgnored) {
    auto* img = new TOImg(&Window);
    img->setGeometry(50, 50, 62, 115);
    Show();
    CrossOnce();
    QTest::mouseClick(&Window, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_TRUE(img->isVisible()) << "an unassigned handler is not called";
}

// Events are sent straight to the control in its own coordinates. An offset by its place in the
// window would show at once: (3, 4) would arrive as (53, 54).
TEST_F(TOImgTest, PressMoveAndReleaseReportTheControlsOwnPixels) {
    auto* img = new TOImg(&Window);
    img->setGeometry(50, 50, 62, 115);
    std::vector<std::pair<Qt::MouseButton, QPoint>> downs, ups;
    img->OnMouseDown = [&](TOImg*, Qt::MouseButton b, QPoint p) { downs.push_back({b, p}); };
    img->OnMouseUp = [&](TOImg*, Qt::MouseButton b, QPoint p) { ups.push_back({b, p}); };
    Show();
    QTest::mousePress(img, Qt::RightButton, {}, QPoint(3, 4));
    // The last pixel of a 62 x 115 control, since its coordinates run from 0 to 61 and from 0 to
    // 114.
    QTest::mouseRelease(img, Qt::RightButton, {}, QPoint(61, 114));
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].first, Qt::RightButton);
    EXPECT_EQ(downs[0].second, QPoint(3, 4));
    EXPECT_EQ(ups[0].second, QPoint(61, 114));
}

// Two source pixels over 20 columns give ten columns each: x = 9 falls in pixel 0 and x = 10 in
// pixel 1. Smoothing would mix red and blue around that border.
TEST_F(TOImgTest, PaintsThePictureStretchedNearestNeighbour) {
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    auto* img = new TOImg(&Window);
    img->setGeometry(0, 0, 20, 10);
    img->SetPicture(picture);
    img->SetStretch(true);
    // Rendering with grab works on a hidden widget, so this test needs no Show.
    QImage shot = img->grab().toImage();
    EXPECT_EQ(shot.pixel(9, 5), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(10, 5), qRgb(0, 0, 255)) << "no smoothing between the two pixels";
    EXPECT_EQ(shot.pixel(19, 9), qRgb(0, 0, 255));
}

class TCssTest : public HostWindow {};

TEST_F(TCssTest, EnterAndLeaveFireOnceEachAcrossTheLabel) {
    auto* css = new TCss(QStringLiteral("www"), &Window);
    css->setGeometry(50, 50, 62, 115);
    Crossings seen;
    css->OnMouseEnter = [&](TCss* sender) { seen.Enters.push_back(sender); };
    css->OnMouseLeave = [&](TCss* sender) { seen.Leaves.push_back(sender); };
    Show();
    CrossOnce();
    ASSERT_EQ(seen.Enters.size(), 1u);
    ASSERT_EQ(seen.Leaves.size(), 1u);
    EXPECT_EQ(seen.Enters[0], css);
    EXPECT_EQ(seen.Leaves[0], css);
}

// Three cases share one counter: a full left click raises it to 1, and neither a release outside
// nor a right click may raise it further.
TEST_F(TCssTest, ClickNeedsPressAndReleaseInside) {
    auto* css = new TCss(QStringLiteral("mail"), &Window);
    css->setGeometry(50, 50, 62, 115);
    int clicks = 0;
    css->OnClick = [&](TCss*) { ++clicks; };
    Show();
    QTest::mouseClick(css, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(css, Qt::LeftButton, {}, QPoint(5, 5));
    // Sent to the label although x = 100 is past its last column, 61, as happens when a pressed
    // control keeps receiving the mouse.
    QTest::mouseRelease(css, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(clicks, 1) << "released outside: no click";
    QTest::mouseClick(css, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST_F(HostWindow, TrackBarReportsItsMouseAndStillSlides) {
    auto* bar = new TExTrackBar(&Window);
    bar->setRange(1, 255);
    // Starts at the minimum, so that any step made by the press shows as a value above 1.
    bar->setValue(1);
    bar->setGeometry(10, 10, 200, 24);
    int downs = 0, moves = 0, ups = 0;
    QPoint lastDown;
    bar->OnMouseDown = [&](TExTrackBar* s, Qt::MouseButton, QPoint p) {
        EXPECT_EQ(s, bar);
        ++downs;
        lastDown = p;
    };
    bar->OnMouseMove = [&](TExTrackBar*, QPoint) { ++moves; };
    bar->OnMouseUp = [&](TExTrackBar*, Qt::MouseButton, QPoint) { ++ups; };
    Show();
    // Near the right end of a 200 pixel bar, far from the handle at the minimum. The final check
    // asks only for a rise, so it holds whether the slider jumps to the point or moves by a page.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(190, 12));
    QTest::mouseMove(bar, QPoint(195, 12));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(195, 12));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(lastDown, QPoint(190, 12));
    EXPECT_GE(moves, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_GT(bar->value(), 1) << "the slider's own handling of the press still runs";
}

class TALStatusBarTest : public ::testing::Test {
protected:
    TALStatusBar Bar;
    void SetUp() override {
        // The panels start at fixed places and the last one at 620, so a width of 800 leaves it
        // 180 pixels.
        Bar.resize(800, Bar.sizeHint().height());
        Bar.show();
    }
};

TEST_F(TALStatusBarTest, SixPanelsWithTheirWidthsAndAlignmentsTheLastToTheRightEdge) {
    struct Row {
        int X, Width;
        Qt::Alignment Horizontal;
    };
    // Each X is the sum of the widths before it: 300, then 300 + 80 = 380, 380 + 40 = 420, 420 +
    // 150 = 570 and 570 + 50 = 620.
    const Row rows[6] = {{0, 300, Qt::AlignLeft},     {300, 80, Qt::AlignHCenter},
                         {380, 40, Qt::AlignHCenter}, {420, 150, Qt::AlignLeft},
                         {570, 50, Qt::AlignLeft},    {620, 180, Qt::AlignLeft}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QLabel* panel = Bar.Panel(i);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->geometry().x(), rows[i].X);
        EXPECT_EQ(panel->geometry().width(), rows[i].Width);
        // The mask drops the vertical flags, which this test leaves open.
        EXPECT_EQ(panel->alignment() & Qt::AlignHorizontal_Mask, rows[i].Horizontal);
        EXPECT_EQ(panel->text(), QString());
    }
    Bar.resize(1000, Bar.height());
    // In Qt right() is x + width - 1, so a panel reaching the edge of a 1000 pixel bar ends at
    // 999.
    EXPECT_EQ(Bar.Panel(5)->geometry().right(), 999);
    // Only 640 - 620 = 20 pixels remain for the last panel, yet it keeps 50 and runs past the edge
    // of the bar.
    Bar.resize(640, Bar.height());
    EXPECT_EQ(Bar.Panel(5)->geometry().width(), 50) << "never narrower than its own width";
    EXPECT_EQ(Bar.Panel(6), nullptr);
}

// The result tells whether the text changed: false for an equal text and also for an index outside
// 0..5, where reading gives an empty string.
TEST_F(TALStatusBarTest, PanelTextIsAssignedOnlyWhenItDiffers) {
    EXPECT_TRUE(Bar.SetPanelText(1, QStringLiteral("12 x 34")));
    EXPECT_EQ(Bar.PanelText(1), QStringLiteral("12 x 34"));
    EXPECT_EQ(Bar.Panel(1)->text(), QStringLiteral("12 x 34"));
    EXPECT_FALSE(Bar.SetPanelText(1, QStringLiteral("12 x 34")));
    EXPECT_TRUE(Bar.SetPanelText(1, QStringLiteral("-- x --")));
    EXPECT_TRUE(Bar.SetPanelText(5, QStringLiteral("Obraz: [X: 200px, Y: 200px]")));
    EXPECT_EQ(Bar.PanelText(2), QString()) << "other panels untouched";
    EXPECT_FALSE(Bar.SetPanelText(6, QStringLiteral("x")));
    EXPECT_FALSE(Bar.SetPanelText(-1, QStringLiteral("x")));
    EXPECT_EQ(Bar.PanelText(6), QString());
}

// Gathers what each watched control paints.
class PaintWatch : public QObject {
public:
    // The union of painted regions for each watched widget, in that widget's own coordinates.
    std::map<QObject*, QRegion> Painted;
    void Watch(QWidget* w) {
        Painted[w] = QRegion();
        w->installEventFilter(this);
    }
    // Empties the regions but keeps the keys and the installed filters, so watching goes on
    // without another Watch.
    void Clear() {
        for (auto& [control, region] : Painted) region = QRegion();
    }

protected:
    // Returning false lets the event go on to the widget, so watching does not stop the painting.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) Painted[watched] += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// Handling one event can post others, such as a layout request that leads to a repaint, so several
// rounds are run before the regions are read.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// A new text, longer or shorter, repaints its own panel and nothing else of the bar: the panels
// keep their places, so the bar is not laid out and repainted whole at each text (a tool's move
// sets a text at every step).
TEST_F(TALStatusBarTest, ANewTextRepaintsOnlyItsPanel) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Bar));
    // Lets the first paints finish before the filters are installed; otherwise they would count as
    // caused by a text.
    Settle();
    PaintWatch watch;
    watch.Watch(&Bar);
    for (int i = 0; i < 6; ++i) watch.Watch(Bar.Panel(i));
    // Panel geometry is in the bar's coordinates, so it can be subtracted directly from the region
    // painted on the bar.
    const QRect place = Bar.Panel(1)->geometry();
    for (const char* text : {"12 x 34", "1234 x 5678", "1 x 2"}) {
        SCOPED_TRACE(text);
        watch.Clear();
        ASSERT_TRUE(Bar.SetPanelText(1, QString::fromLatin1(text)));
        Settle();
        EXPECT_FALSE(watch.Painted[Bar.Panel(1)].isEmpty());
        // The bar shows through the panel's edges, and is painted under it there only.
        EXPECT_TRUE((watch.Painted[&Bar] - QRegion(place)).isEmpty())
            << "the bar painted at " << watch.Painted[&Bar].boundingRect().x() << ","
            << watch.Painted[&Bar].boundingRect().width();
        // Every panel but 1, the one whose text changes.
        for (int i : {0, 2, 3, 4, 5})
            EXPECT_TRUE(watch.Painted[Bar.Panel(i)].isEmpty()) << "panel " << i;
        EXPECT_EQ(Bar.Panel(1)->geometry(), place);
    }
}

TEST_F(TALStatusBarTest, SingleTextModeCoversTheBarAndGivesThePanelsBack) {
    // Set before the mode is switched on, so that the last check can show it was kept while the
    // panels were hidden.
    Bar.SetPanelText(4, QStringLiteral("Modified"));
    Bar.SetSimplePanel(true);
    EXPECT_TRUE(Bar.SetSimpleText(QString::fromUtf8("Kliknij aby utworzyć nowy obrazek ")));
    EXPECT_FALSE(Bar.SetSimpleText(QString::fromUtf8("Kliknij aby utworzyć nowy obrazek ")));
    EXPECT_TRUE(Bar.SimplePanel());
    EXPECT_TRUE(Bar.SimpleLabel()->isVisible());
    EXPECT_EQ(Bar.SimpleLabel()->geometry(), QRect(0, 0, 800, Bar.height()));
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(Bar.Panel(i)->isVisible()) << i;
    EXPECT_EQ(Bar.SimpleText(), QString::fromUtf8("Kliknij aby utworzyć nowy obrazek "));

    Bar.SetSimplePanel(false);
    EXPECT_FALSE(Bar.SimplePanel());
    EXPECT_FALSE(Bar.SimpleLabel()->isVisible());
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(Bar.Panel(i)->isVisible()) << i;
    EXPECT_EQ(Bar.PanelText(4), QStringLiteral("Modified")) << "panel texts survive the mode";
}

TEST_F(TALStatusBarTest, TemporaryMessagesDoNotStay) {
    Bar.SetPanelText(3, QStringLiteral("Processing... [Blur]"));
    // A Qt status bar normally hides its ordinary widgets while a temporary message shows; here
    // the message must be gone at once and the panels stay.
    Bar.showMessage(QStringLiteral("a status tip"));
    EXPECT_EQ(Bar.currentMessage(), QString());
    EXPECT_TRUE(Bar.Panel(3)->isVisible());
    EXPECT_FALSE(Bar.SimplePanel());
}

// The label is made without a parent; adding it makes the bar its parent, and so its owner.
TEST_F(TALStatusBarTest, AcceptsChildControls) {
    auto* extra = new QLabel(QStringLiteral("extra"));
    Bar.addWidget(extra);
    EXPECT_EQ(extra->parentWidget(), &Bar);
}
