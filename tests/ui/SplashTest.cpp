// The splash screen: its frames in both animated pictures, the refused close, and the start-up
// pause that keeps the animation going.
#include "app/MainWindow.h"
#include "app/SplashFrmU.h"
#include "app/StartUp.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace rasto {
namespace {

// Brings the pixmap to one fixed format, because images of different formats do not compare equal
// even when they look the same.
QImage Shown(const QLabel* l) {
    return l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(SplashTest, CentredBorderlessOnTopAndSizedToItsPicture) {
    TSplashFrm splash;
    EXPECT_EQ(splash.size(), QSize(400, 300));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the whole screen, not on the area left free by task bars.
    EXPECT_EQ(splash.geometry().center(), screen.center());
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("Proszę czekać..."));
    EXPECT_EQ(splash.Label1->pos(), QPoint(20, 272));
    EXPECT_EQ(splash.Image3->geometry(), QRect(40, 20, 27, 52));
    EXPECT_EQ(splash.Image4->geometry(), QRect(340, 20, 27, 52));
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 100);
}

// Calls the timer's handler directly. No event loop runs meanwhile, so the active timer cannot add
// ticks of its own.
TEST(SplashTest, FramesRunZeroTo32InBothPicturesThenStartAgain) {
    TSplashFrm splash;
    ASSERT_EQ(splash.ImgList.size(), 33u);
    for (const QPixmap& frame : splash.ImgList)
        EXPECT_EQ(frame.deviceIndependentSize().toSize(), QSize(30, 52));
    EXPECT_EQ(splash.SplashFrame, 0);
    // One tick more than there are frames: tick 32 shows the last frame and sets SplashFrame to 0,
    // and tick 33 shows frame 0 again.
    for (int tick = 0; tick < 34; ++tick) {
        const int expected = tick % 33;
        splash.Timer1Timer();
        const QImage frame =
            splash.ImgList[static_cast<std::size_t>(expected)].toImage().convertToFormat(
                QImage::Format_ARGB32);
        EXPECT_EQ(Shown(splash.Image3), frame) << "tick " << tick;
        EXPECT_EQ(Shown(splash.Image4), frame) << "tick " << tick;
        EXPECT_EQ(splash.SplashFrame, (expected + 1) % 33) << "tick " << tick;
    }
    // An animation: neighbouring frames differ.
    for (std::size_t i = 0; i + 1 < splash.ImgList.size(); ++i)
        EXPECT_NE(splash.ImgList[i].toImage(), splash.ImgList[i + 1].toImage()) << "frame " << i;
}

TEST(SplashTest, CloseIsRefused) {
    TSplashFrm splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // In Qt close() returns false when the widget ignores the close event.
    EXPECT_FALSE(splash.close());
    EXPECT_TRUE(splash.isVisible());
    QTest::keyClick(&splash, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(splash.isVisible());
}

TEST(StartUpPauseTest, SleepsThenPumpsForEveryPass) {
    std::string order;
    const int made = RunStartUpPause(
        2001, [&] { order += 's'; }, [&] { order += 'p'; });
    EXPECT_EQ(made, 2001);
    ASSERT_EQ(order.size(), 4002u);
    for (std::size_t i = 0; i < order.size(); i += 2) ASSERT_EQ(order.substr(i, 2), "sp") << i;
}

TEST(StartUpPauseTest, TheSplashAnimatesDuringThePauseAndGoesBeforeTheMainWindowShows) {
    TForm1 form;
    int splashesSeen = 0;
    bool mainShownMeanwhile = false;
    // Watches from inside the pause, as the start-up's own pumping runs.
    QTimer probe;
    // Fires only if the pause really pumps events. The splash is looked up on each tick as a child
    // of the form, since it exists only while ShowSplash runs.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* s = form.findChild<TSplashFrm*>()) {
            // Records progress: 1 once the splash was seen visible, 2 once its animation had
            // reached frame 2. The maximum keeps a later tick from lowering it.
            splashesSeen = std::max(splashesSeen, s->isVisible() ? 1 : 0);
            if (s->SplashFrame >= 2) splashesSeen = 2;
        }
        mainShownMeanwhile |= form.isVisible();
    });
    // Much shorter than the 100 ms frame time, so the probe looks several times during each frame.
    probe.start(20);
    // 400 passes of at least 1 ms each: several 100 ms ticks.
    ShowSplash(form, 400);
    probe.stop();
    EXPECT_EQ(splashesSeen, 2);
    EXPECT_FALSE(mainShownMeanwhile);
    // The splash must be deleted, not just hidden, by the time ShowSplash returns.
    EXPECT_EQ(form.findChild<TSplashFrm*>(), nullptr);
}

} // namespace
} // namespace rasto
