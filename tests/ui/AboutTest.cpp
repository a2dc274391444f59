// The about box: its links' look under the mouse, the addresses they open, the banner opening
// the web page, and the credits running and restarting from the same place.
#include "ui/About.h"
#include "ui/Css.h"
#include "ui/FormControls.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace rasto {
namespace {

// Takes the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // openUrl finds the slot by the name "open" at run time, so the class needs Q_OBJECT and open
    // must stay an invokable slot under that name.
    UrlRecorder() {
        for (const char* scheme : {"https", "http", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // The handlers are registered for the whole process, so they must go with the recorder;
    // otherwise a later openUrl would call into a destroyed object.
    ~UrlRecorder() override {
        for (const char* scheme : {"https", "http", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Kept in the order of opening, so a test can match each click to its address by index.
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened.append(url); }
};

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        About.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&About));
    }
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the widget's look can be checked on the next line.
    static void Send(QWidget* w, QEvent::Type type) {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    }
    TAboutFrm About;
};

TEST_F(AboutTest, LayoutAndTexts) {
    EXPECT_EQ(About.windowTitle(), QStringLiteral("O programie..."));
    EXPECT_EQ(About.size(), QSize(412, 303));
    EXPECT_EQ(About.Label1->text(), QStringLiteral("Rasto 0.2 BETA"));
    EXPECT_EQ(About.Label5->text(), QStringLiteral("20010725"));
    EXPECT_EQ(About.Label3->text(), QStringLiteral("E-mail:"));
    EXPECT_EQ(About.Label4->text(), QStringLiteral("Strona:"));
    EXPECT_EQ(About.Button1->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(About.Button1->isDefault());
    // Line breaks only separate lines, so 14 of them make the 15 lines expected.
    EXPECT_EQ(About.Memo->text().count(QLatin1Char('\n')) + 1, 15);
    // 78 is where the credits stand on the first showing; closing the box puts them at 76 instead,
    // which the later tests count from.
    EXPECT_EQ(About.Memo->geometry(), QRect(-4, 78, 389, 227));
    for (QLabel* picture : {About.Image1, About.Image2, About.Image3})
        EXPECT_FALSE(picture->pixmap().isNull()) << picture->objectName().toStdString();
}

TEST_F(AboutTest, PointedLinkTurnsRedWithoutUnderlineAndBackWhenLeft) {
    for (TCss* link : {About.Css1, About.Css2}) {
        const std::string name = link->objectName().toStdString();
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << name;
        EXPECT_TRUE(link->font().underline()) << name;
        Send(link, QEvent::Enter);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 0, 0)) << name;
        EXPECT_FALSE(link->font().underline()) << name;
        Send(link, QEvent::Leave);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << name;
        EXPECT_TRUE(link->font().underline()) << name;
    }
    // Pointing at one link leaves the other as it is.
    Send(About.Css1, QEvent::Enter);
    EXPECT_EQ(About.Css2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(AboutTest, LinksAndBannerOpenTheirAddressesThroughTheDesktop) {
    UrlRecorder recorder;
    // Built from the label's own text, so the test follows whatever address is shown. The closing
    // slash matters: QUrl treats an empty path and "/" as different.
    const QUrl web(QStringLiteral("https://") + About.Css1->text() + QStringLiteral("/"));
    const QUrl mail(QStringLiteral("mailto:") + About.Css2->text());
    QTest::mouseClick(About.Css1, Qt::LeftButton);
    QTest::mouseClick(About.Css2, Qt::LeftButton);
    QTest::mouseClick(About.Image3, Qt::LeftButton);
    ASSERT_EQ(recorder.Opened.size(), 3);
    EXPECT_EQ(recorder.Opened[0], web);
    EXPECT_EQ(recorder.Opened[1], mail);
    EXPECT_EQ(recorder.Opened[2], web);
    EXPECT_EQ(About.Css1->text().count(QLatin1Char('/')), 0); // host name only
    EXPECT_TRUE(About.Css2->text().contains(QLatin1Char('@')));
}

TEST_F(AboutTest, CreditsRunUpwardsAndWrapAfter294Ticks) {
    EXPECT_TRUE(About.Timer1->isActive());
    EXPECT_EQ(About.Timer1->interval(), 150);
    // Earlier real ticks may have moved the text; FormClose puts it back at 76, so the count below
    // starts from a known place.
    About.FormClose(); // from the restart place
    ASSERT_EQ(About.Memo->y(), 76);
    // Each tick moves the text up one pixel: 293 ticks take it from 76 to -217, and the next puts
    // it back at 76 instead of -218. The ticks are called directly and no events are processed
    // between them, so the real timer adds none.
    for (int i = 0; i < 293; ++i) About.Timer1Timer();
    EXPECT_EQ(About.Memo->y(), 76 - 293);
    About.Timer1Timer();
    EXPECT_EQ(About.Memo->y(), 76);
}

TEST_F(AboutTest, ClosingAndReopeningRestartsTheCreditsFromTheSamePlace) {
    // A fresh box starts at 78, not 76, so 40 ticks leave it at 38.
    for (int i = 0; i < 40; ++i) About.Timer1Timer();
    EXPECT_EQ(About.Memo->y(), 78 - 40);
    QTest::mouseClick(About.Button1, Qt::LeftButton);
    EXPECT_FALSE(About.isVisible());
    EXPECT_FALSE(About.Timer1->isActive());
    EXPECT_EQ(About.Memo->y(), 76);

    About.show();
    EXPECT_TRUE(About.Timer1->isActive());
    for (int i = 0; i < 7; ++i) About.Timer1Timer();
    // Leaving by reject must reset the credits just as the button does: seven ticks bring them to
    // 69, and they return to 76 before the next showing.
    About.reject(); // Escape or the close box
    EXPECT_EQ(About.Memo->y(), 76);
    About.show();
    EXPECT_EQ(About.Memo->y(), 76);
}

// Over a main window that is not in the middle of the screen, the box still opens in the middle
// of the screen, where the other dialogs open.
TEST(AboutPlaceTest, OpensCentredOnTheScreenLikeTheOtherDialogs) {
    QWidget owner;
    // The owner's middle is near (160, 120), so a box centred on its owner would land visibly
    // elsewhere.
    owner.setGeometry(10, 20, 300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TAboutFrm about(&owner);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QDialog other;
    // Equal sizes make the two frames comparable as whole rectangles, not just by their centres.
    other.setFixedSize(about.size());
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    CentreOnScreen(&other);
    EXPECT_EQ(about.frameGeometry(), other.frameGeometry());
    const QPoint offCentre =
        about.frameGeometry().center() - about.screen()->availableGeometry().center();
    // manhattanLength adds the two distances, so 2 allows one pixel of rounding each way.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << ", " << offCentre.y();
}

} // namespace
} // namespace rasto

#include "AboutTest.moc"
