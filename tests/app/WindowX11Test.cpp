// The main window on a real X server, driven by real pointer events (xdotool, through the X
// server's input): what simulated events cannot show, because Qt then never sees the server's
// pointer grabs. The process starts its own Xvfb before Qt connects to it; without Xvfb or
// xdotool every case is skipped.
#include "ShellFixture.h"
#include "app/StartUp.h"
#include "support/XvfbDisplay.h"

#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace rasto;

namespace {

std::string gSkipReason;

class X11WindowTest : public ShellTest {
protected:
    void SetUp() override {
        if (!gSkipReason.empty()) GTEST_SKIP() << gSkipReason;
        ShellTest::SetUp();
        // With no window manager nothing activates the window.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    // Runs xdotool's commands (chained, with "sleep" between them) while the program's events go
    // on, also inside a menu's or dialog's own loop; true when it ran them all.
    static bool Xdo(const QStringList& commands) {
        QProcess xdo;
        xdo.start(QStringLiteral("xdotool"), commands);
        if (!xdo.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (xdo.state() != QProcess::NotRunning && t.elapsed() < 20000) QTest::qWait(20);
        QTest::qWait(100);
        return xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
    }
    // The commands that put the pointer at `at` of `w`.
    static QStringList MoveTo(const QWidget* w, QPoint at) {
        const QPoint p = w->mapToGlobal(at);
        return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
    }
    static QStringList Click() { return {QStringLiteral("click"), QStringLiteral("1")}; }
    static QStringList Down() { return {QStringLiteral("mousedown"), QStringLiteral("1")}; }
    static QStringList Up() { return {QStringLiteral("mouseup"), QStringLiteral("1")}; }
    static QStringList Key(const char* keys) {
        return {QStringLiteral("key"), QLatin1String(keys)};
    }
    static QStringList Pause() { return {QStringLiteral("sleep"), QStringLiteral("0.4")}; }
};

} // namespace

// The colour-depth button's drop-down, an item chosen with the mouse or the menu closed by a click
// beside it: once the pointer is elsewhere the button is drawn as one the pointer is not over.
TEST_F(X11WindowTest, DepthButtonIsNotDrawnHoveredAfterItsDropDownCloses) {
    New(8, 8);
    QToolButton* depth = Button("ToolButton46");
    QMenu* menu = Menu("PopupMenu1");
    QWidget* away = ClientArea->viewport();
    ASSERT_TRUE(Xdo(MoveTo(away, QPoint(300, 300))));
    const QImage plain = depth->grab().toImage();
    const QPoint arrow(depth->width() - 4, depth->height() / 2);
    for (bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "an item chosen" : "closed by a click beside it");
        // The menu opens below the button; its fifth item is "8 bit".
        const QPoint item =
            QPoint(0, depth->height()) + menu->actionGeometry(menu->actions().at(4)).center();
        QStringList commands = MoveTo(depth, arrow) + Pause() + Click() + Pause();
        commands += choose ? MoveTo(depth, item) : MoveTo(away, QPoint(400, 400));
        commands += Click() + Pause() + MoveTo(away, QPoint(300, 300)) + Pause();
        ASSERT_TRUE(Xdo(commands));
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(depth->underMouse());
        EXPECT_TRUE(depth->grab().toImage() == plain) << "drawn as hovered";
    }
    EXPECT_EQ(Active().Picture().Format(), PixelFormat::Bit8);
}

// The rectangle's drag while Alt+F4 brings the real save prompt, whose "Anuluj" (Escape) keeps the
// program; the button is let go over the prompt. The drag ended once, at its last point: moves
// with no button draw no band and leave panel 3 empty, and the next click draws nothing.
TEST_F(X11WindowTest, DragCutShortByTheSavePromptEndsOnceAtItsLastPoint) {
    TChild* d = New(100, 80);
    Form->SetPenColor(clRed);
    Button("ToolButton12")->click();
    QWidget* image = d->Image;
    SetAppDialogs(nullptr); // the real prompt
    const bool ran =
        Xdo(MoveTo(image, {10, 10}) + Pause() + Down() + MoveTo(image, {30, 20}) +
            MoveTo(image, {50, 40}) + Pause() + Key("alt+F4") + Pause() + Up() + Key("Escape") +
            Pause() + MoveTo(image, {70, 60}) + MoveTo(image, {75, 65}) + Pause());
    SetAppDialogs(&Dialogs);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(Form->isVisible());
    ASSERT_TRUE(Form->Documents().contains(d));
    EXPECT_FALSE(Form->Drag().IsDrawing);
    EXPECT_EQ(Form->PanelText(3), QString());
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("75 x 65"));
    const Bitmap drawn = d->Picture();
    // The outline from (10, 10) to (50, 40), the right and bottom edges left out.
    int red = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) red += drawn.Pixel(x, y) == clRed;
    EXPECT_EQ(red, 2 * 40 + 2 * 30 - 4);
    EXPECT_EQ(drawn.Pixel(10, 10), clRed);
    EXPECT_EQ(drawn.Pixel(49, 39), clRed);
    ASSERT_TRUE(Xdo(MoveTo(image, {60, 50}) + Click() + Pause()));
    EXPECT_TRUE(SamePicture(d->Picture(), drawn));
}

// A file dragged from another window and dropped on a document window with the real pointer: it
// reaches the frame and opens as a document, named by its path.
TEST_F(X11WindowTest, FileDroppedOnADocumentWindowOpens) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zielony.bmp"));
    {
        Bitmap green(6, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) green.SetPixel(x, y, clLime);
        const std::vector<std::uint8_t> bytes = green.SaveToStream();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    TChild* d = New(300, 200);
    // The source: a window of its own that starts a drag of the file when pressed.
    struct Source : QWidget {
        QString File;
        void mousePressEvent(QMouseEvent*) override {
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(File)});
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
        }
    } source;
    source.File = path;
    source.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    source.setGeometry(Form->geometry().right() - 120, Form->geometry().bottom() - 120, 100, 100);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    QStringList commands = MoveTo(&source, {50, 50}) + Pause() + Down();
    for (int i = 1; i <= 5; ++i) {
        const QPoint step =
            source.mapToGlobal(QPoint(50, 50)) +
            (d->Image->mapToGlobal(QPoint(150, 100)) - source.mapToGlobal(QPoint(50, 50))) * i / 5;
        commands += MoveTo(&source, source.mapFromGlobal(step)) + Pause();
    }
    ASSERT_TRUE(Xdo(commands + Up() + Pause()));
    QTest::qWaitFor([&] { return Form->DocumentCount() == 2; }, 5000);
    ASSERT_EQ(Form->DocumentCount(), 2);
    TChild* opened = Form->ActiveChild();
    EXPECT_EQ(opened->windowTitle(), path);
    EXPECT_EQ(opened->WymX, 6);
    EXPECT_EQ(opened->Picture().Pixel(5, 3), clLime);
    EXPECT_TRUE(Dialogs.Errors.empty());
}

// Several files opened at once (the command line, a drop): the last is the active document and
// in front of the others, its caption drawn as the active one's.
TEST_F(X11WindowTest, TheLastOfSeveralFilesOpenedAtOnceIsInFront) {
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        const std::vector<std::uint8_t> bytes = Bitmap(40, 30).SaveToStream();
        files << dir.filePath(QLatin1String(name));
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    // As at start: the frame shown at its own size, then given the whole screen, and the files
    // opened as soon as the loop runs, before the X server has told it its new size.
    Form->hide();
    QTest::qWait(100);
    Form->resize(669, 414);
    Form->show();
    Form->setGeometry(Form->screen()->availableGeometry());
    Form->activateWindow();
    int opened = 0;
    QTimer::singleShot(0, Form.get(), [&] { opened = Form->OpenFiles(files); });
    QTest::qWait(500);
    ASSERT_EQ(opened, 3);
    const QList<QMdiSubWindow*> stacked = ClientArea->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 3);
    QMdiSubWindow* front = stacked.back();
    EXPECT_EQ(front, ClientArea->activeSubWindow());
    EXPECT_EQ(front->windowTitle(), files.back());
    // What the X server shows of its caption is what the window draws there.
    const QRect caption(0, 0, front->width(), front->height() - front->widget()->height());
    const QImage drawn = front->grab(caption).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = front->mapToGlobal(QPoint(0, 0));
    const QImage shown = Form->screen()
                             ->grabWindow(0, at.x(), at.y(), caption.width(), caption.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size());
    // Its rounded corners show what lies behind them; the rest is the caption itself.
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) differ += shown.pixel(x, y) != drawn.pixel(x, y);
    EXPECT_LT(differ, drawn.width() * drawn.height() / 100)
        << "the front window's caption is not on the screen";
}

// A picture as long as a side may be, on the X server, whose windows are limited to 16-bit
// coordinates while the picture's control here is 524280 pixels wide: at zoom 8, turns of the
// real wheel with Shift scroll it sideways, and scrolled to its far end the screen shows its last
// pixels.
TEST_F(X11WindowTest, LongestPictureScrollsAndShowsItsFarEndAtZoomEight) {
    const int n = kMaxImageSide;
    Bitmap pic(n, 1, PixelFormat::Bit24);
    for (int x = 0; x < n; ++x) pic.SetPixel(x, 0, x % 16 < 8 ? clRed : clBlue);
    pic.SetPixel(n - 1, 0, clLime);
    TChild* d = WithPicture(pic);
    d->SetZoomText(QStringLiteral("8,0"));
    ASSERT_EQ(d->ImageSize(), QSize(8 * n, 8));
    QScrollBar* bar = d->ScrollBox1->horizontalScrollBar();
    QWidget* view = d->ScrollBox1->viewport();
    QStringList turns = MoveTo(view, {view->width() / 2, view->height() / 2}) + Pause() +
                        QStringList{QStringLiteral("keydown"), QStringLiteral("shift")};
    for (int i = 0; i < 5; ++i) turns += QStringList{QStringLiteral("click"), QStringLiteral("5")};
    ASSERT_TRUE(
        Xdo(turns + QStringList{QStringLiteral("keyup"), QStringLiteral("shift")} + Pause()));
    EXPECT_GT(bar->value(), 0) << "the wheel did not scroll";
    bar->setValue(bar->maximum());
    QTest::qWait(200);
    const QPoint end = d->Image->mapTo(view, QPoint(8 * n - 1, 4));
    ASSERT_TRUE(view->rect().contains(end));
    const QImage screen =
        view->screen()
            ->grabWindow(0, view->mapToGlobal(QPoint(0, 0)).x(),
                         view->mapToGlobal(QPoint(0, 0)).y(), view->width(), view->height())
            .toImage();
    auto colour = [&](int x) {
        const QRgb q = screen.pixel(end.x() - x, end.y());
        return RGB(qRed(q), qGreen(q), qBlue(q));
    };
    // Screen pixels from the far end back: 8 of the last pixel, then 8 of each before it.
    for (int k = 0; k < 8 * 40; ++k) {
        const int x = n - 1 - k / 8;
        const TColor want = x == n - 1 ? clLime : x % 16 < 8 ? clRed : clBlue;
        ASSERT_EQ(colour(k), want) << "screen pixel " << k << " from the end";
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::unique_ptr<XvfbDisplay> server;
    if (!XvfbDisplay::Installed())
        gSkipReason = "Xvfb was not found (install the xvfb package)";
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        gSkipReason = "xdotool was not found (install the xdotool package)";
    else {
        server = std::make_unique<XvfbDisplay>();
        if (server->Name().isEmpty()) gSkipReason = "Xvfb did not start";
    }
    if (gSkipReason.empty()) {
        qputenv("DISPLAY", server->Name().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        std::fprintf(stderr, "skipping the X11 window tests: %s\n", gSkipReason.c_str());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    SetUpProcess();
    return RUN_ALL_TESTS();
}
