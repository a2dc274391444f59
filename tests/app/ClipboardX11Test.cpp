// The clipboard against another program on a real X server: xclip puts pictures and text on the
// clipboard and reads the editor's copy back. The process starts its own Xvfb on a free display
// (chosen by Xvfb itself) before Qt connects to it; without Xvfb or xclip every case is skipped.
#include "ShellFixture.h"
#include "app/StartUp.h"
#include "support/HostileInputs.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace rasto;

namespace {

// Written once by main before the tests run; empty means a server is up, and SetUp and TearDown
// both go by it.
std::string gSkipReason;
pid_t gServer = -1;

// Starts Xvfb with -displayfd and points DISPLAY at it. Returns why not, or empty on success.
std::string StartServer() {
    // Both programs are looked up before anything is forked, so a missing one leaves no process
    // behind and returns its reason.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return "Xvfb was not found (install the xvfb package)";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        return "xclip was not found (install the xclip package)";
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    const std::string program = xvfb.toStdString();
    // Xvfb inherits the pipe's write end under this same number, because pipe() doesn't mark its
    // descriptors close-on-exec.
    const std::string fd = std::to_string(fds[1]);
    gServer = fork();
    if (gServer == 0) {
        close(fds[0]);
        freopen("/dev/null", "w", stderr);
        execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // The parent must drop its own write end: if Xvfb dies, the last writer is then gone and read
    // returns 0 instead of waiting for the timeout.
    close(fds[1]);
    if (gServer < 0) return "Xvfb could not be started";
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number is gathered byte by byte up to the newline, each byte with up to 10 seconds to
    // arrive: "99\n" leaves "99" and DISPLAY becomes ":99". A timeout or an early end of the pipe
    // leaves the string empty.
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return "Xvfb did not report its display";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // Overrides a platform chosen in the environment, such as offscreen, which would never reach
    // the X server.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return {};
}

void StopServer() {
    // The guard matters: kill() with 0 or -1 would signal the process group or every process it
    // may reach.
    if (gServer <= 0) return;
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
}

// Red grows with x and green with y, so all 35 pixels differ and a flip or shift shows up. No
// channel leaves 0..255: the far corner (6, 4) is (216, 240, 87).
QImage Picture7x5() {
    QImage img(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) img.setPixel(x, y, qRgb(x * 36, y * 60, 255 - x * y * 7));
    return img;
}

} // namespace

class X11ClipboardTest : public ShellTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here, so the base set-up, which would run without a
        // QApplication, is never entered.
        if (!gSkipReason.empty()) GTEST_SKIP() << gSkipReason;
        ShellTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skipped SetUp, so the base tear-down has to be
        // held back as well.
        if (!gSkipReason.empty()) return;
        if (Owner.state() != QProcess::NotRunning) {
            Owner.kill();
            Owner.waitForFinished();
        }
        ShellTest::TearDown();
    }

    // xclip owns the clipboard with `bytes` as `type` until the test ends or another owner comes.
    void Offer(const QByteArray& bytes, const QString& type) {
        if (Owner.state() != QProcess::NotRunning) {
            Owner.kill();
            Owner.waitForFinished();
        }
        const QString file = Folder.filePath(QStringLiteral("offer"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // With -quiet xclip stays in the foreground, so Owner remains the process holding the
        // clipboard and killing it gives the clipboard up.
        Owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"), type, QStringLiteral("-i"),
                     file});
        ASSERT_TRUE(Owner.waitForStarted());
    }

    // What `xclip -o` reads of the clipboard as `type`; the event loop runs meanwhile, so this
    // program can answer.
    QByteArray Read(const QString& type) {
        QProcess reader;
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), type, QStringLiteral("-o")});
        EXPECT_TRUE(reader.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        return reader.readAllStandardOutput();
    }

    // The real 500 ms timer brings Paste's state in line with the clipboard.
    bool PasteTurns(bool enabled) {
        return QTest::qWaitFor(
            [&] {
                return Button("ToolButton21")->isEnabled() == enabled &&
                       Item("Wklej1")->isEnabled() == enabled;
            },
            5000);
    }

    QTemporaryDir Folder;
    QProcess Owner;
};

// `name` becomes the test's suffix, where the slash of a MIME type isn't allowed; `format` is Qt's
// name, used for both encoding and decoding.
struct TypeCase {
    const char* name;
    const char* mime;
    const char* format;
};

class OtherProgramsPicture : public X11ClipboardTest,
                             public ::testing::WithParamInterface<TypeCase> {};

TEST_P(OtherProgramsPicture, PastesAsADocumentWithTheSamePixels) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Picture7x5().save(&buffer, GetParam().format, 100));
    // What the file decodes to (a JPEG loses a little, the others nothing).
    const QImage expected = QImage::fromData(bytes, GetParam().format);
    ASSERT_FALSE(expected.isNull());

    Offer(bytes, QString::fromLatin1(GetParam().mime));
    ASSERT_TRUE(PasteTurns(true));
    Item("Wklej1")->trigger();
    ASSERT_EQ(Form->DocumentCount(), 1);
    TChild* d = Form->ActiveChild();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowy_1"));
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Device);
    ExpectImageColours(expected, d->Picture());
    EXPECT_TRUE(Dialogs.Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(, OtherProgramsPicture,
                         ::testing::Values(TypeCase{"png", "image/png", "PNG"},
                                           TypeCase{"bmp", "image/bmp", "BMP"},
                                           TypeCase{"jpeg", "image/jpeg", "JPEG"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program's picture past the limits, or bytes that are no picture of their type, are
// reported as the offscreen clipboard's are, and make no window.
TEST_F(X11ClipboardTest, AnotherProgramsItemThatMakesNoPictureIsReported) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Picture7x5().save(&buffer, "PNG"));
    const std::vector<std::uint8_t> wide = test::ZeroPng(100000, 1, 2);
    const struct {
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {QByteArray(reinterpret_cast<const char*>(wide.data()), qsizetype(wide.size())),
         QStringLiteral("Obrazek jest zbyt duży.")},
        {png.left(20), QStringLiteral("Nie można wkleić obrazka.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        Dialogs.Errors.clear();
        Offer(c.Bytes, QStringLiteral("image/png"));
        // Paste may still be enabled from the previous round, so PasteTurns alone could pass while
        // the old picture is on the clipboard; the bytes themselves show that the new owner has
        // taken over.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return QApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")) ==
                       c.Bytes;
            },
            5000));
        ASSERT_TRUE(PasteTurns(true));
        Item("Wklej1")->trigger();
        ASSERT_EQ(Dialogs.Errors.size(), 1u);
        EXPECT_EQ(Dialogs.Errors[0].second, c.Text);
        EXPECT_EQ(Form->DocumentCount(), 0);
    }
}

TEST_F(X11ClipboardTest, TheEditorsCopyReadsBackInOtherPrograms) {
    const QImage source = Picture7x5();
    TChild* d = New(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb q = source.pixel(x, y);
            d->Picture().SetPixel(x, y, RGB(qRed(q), qGreen(q), qBlue(q)));
        }
    Form->ToolButton19Click(Active());

    // TARGETS is the X selection target that lists the types an owner offers; xclip prints them
    // one a line.
    const QList<QByteArray> targets = Read(QStringLiteral("TARGETS")).split('\n');
    EXPECT_TRUE(targets.contains("image/png"));
    EXPECT_TRUE(targets.contains("image/bmp"));
    for (const char* type : {"image/png", "image/bmp"}) {
        // The bytes come through a separate process, so they have really crossed the X server; no
        // format is passed, and Qt recognises it from the content.
        const QImage back = QImage::fromData(Read(QString::fromLatin1(type)));
        ASSERT_FALSE(back.isNull()) << type;
        ExpectImageColours(back, d->Picture());
    }
}

TEST_F(X11ClipboardTest, TextOnTheClipboardLeavesPasteDisabled) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Picture7x5().save(&buffer, "PNG"));
    // A picture goes first so that Paste is known to be enabled; the later wait for false then
    // sees a change, not the starting state.
    Offer(png, QStringLiteral("image/png"));
    ASSERT_TRUE(PasteTurns(true));
    Offer("just words", QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(PasteTurns(false));
    // Calls the handler directly, past the disabled button: it must do nothing by itself, without
    // a window or an error.
    Form->ToolButton21Click();
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_TRUE(Dialogs.Errors.empty());
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing runs no test body, so it needs neither a server nor a QApplication.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    gSkipReason = StartServer();
    if (!gSkipReason.empty()) {
        std::fprintf(stderr, "skipping the X11 clipboard tests: %s\n", gSkipReason.c_str());
        return RUN_ALL_TESTS();
    }
    int result = 0;
    {
        // The inner block ends the application, and its X connection, before StopServer; a server
        // vanishing under a live connection would make Qt end the process and lose the result.
        QApplication app(argc, argv);
        SetUpProcess();
        result = RUN_ALL_TESTS();
    }
    StopServer();
    return result;
}
