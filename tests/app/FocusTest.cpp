// Keyboard focus after a modal dialog on an X server without a window manager: it goes back to
// the frame's active document, so shortcuts work without a click first. Offscreen windows
// activate themselves and would hide the fault, so the check runs in a child process of this
// binary on a private Xvfb.
#include "app/ChildU.h"
#include "app/MainWindow.h"
#include "app/NewU.h"
#include "support/ModalWatchdog.h"
#include "support/XvfbDisplay.h"
#include "ui/About.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace rasto;

namespace {

bool OnXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Runs the calling test again in a child process on a private X server.
void RunOnXServer(const char* test) {
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb did not start";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.Name());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child run did not end";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

TEST(FocusAfterModal, GoesBackToTheActiveDocument) {
    if (!OnXServer()) {
        RunOnXServer("FocusAfterModal.GoesBackToTheActiveDocument");
        return;
    }
    ModalWatchdog watchdog;
    TForm1 form;
    form.resize(800, 600);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.NewPicture(10, 10, 4, clWhite)->Modified = false;

    const auto inActiveDocument = [&] {
        QWidget* focus = QApplication::focusWidget();
        TChild* active = form.ActiveChild();
        return QGuiApplication::focusWindow() == form.windowHandle() && active && focus &&
               (focus == active || active->isAncestorOf(focus));
    };
    const struct {
        const char* Name;
        std::function<void()> Show;
    } kDialogs[] = {
        {"error report",
         [&] {
             WhenShown<QMessageBox>(
                 [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
             form.ReportError(QStringLiteral("Błąd"));
         }},
        {"save prompt",
         [&] {
             WhenShown<QMessageBox>(
                 [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
             AppDialogs().Ask(form.ActiveChild(), TForm1::AppTitle(), QStringLiteral("?"));
         }},
        {"New dialog",
         [&] {
             WhenShown<TANewFrm>([](TANewFrm* d) { d->Button1->click(); });
             form.ToolButton1Click();
         }},
        {"about box",
         [&] {
             WhenShown<TAboutFrm>([](TAboutFrm* d) { d->reject(); });
             form.OProgramie1Click();
         }},
    };
    for (const auto& d : kDialogs) {
        d.Show();
        EXPECT_TRUE(QTest::qWaitFor(inActiveDocument, 3000)) << d.Name;
    }
    EXPECT_EQ(form.DocumentCount(), 2);
    for (TChild* c : form.Documents()) c->Modified = false;
}
