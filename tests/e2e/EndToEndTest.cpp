// The real editor on a real X display: it starts, the splash goes, New makes a picture, Negative
// turns it black, Save writes it through the save dialog, and the file holds the black pixels.
// Driven from outside with xdotool, on an Xvfb of its own (a free display that Xvfb picks).
#include "raster/Bitmap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace rasto {
namespace {

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed: the end-to-end test needs it";
        ASSERT_TRUE(Home.isValid());
        // -displayfd: Xvfb picks a free display and writes its number once it is ready.
        Server.setProgram(QStringLiteral("Xvfb"));
        Server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        Server.start();
        ASSERT_TRUE(Server.waitForStarted(10000));
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.contains('\n') && t.elapsed() < 20000) {
            Server.waitForReadyRead(200);
            number += Server.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display number";
        Display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), Display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), Home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home.path());
        Env = env;
    }

    void TearDown() override {
        for (QProcess* p : {&Editor, &Server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Runs xdotool with args on the test's display; its output, trimmed.
    QString Xdo(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(Env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // The first visible window whose title matches pattern, waiting up to ms for it.
    QString WaitForWindow(const QString& pattern, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const QString ids = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), pattern});
            if (!ids.isEmpty()) return ids.split(QLatin1Char('\n')).first();
            QThread::msleep(100);
        }
        return QString();
    }

    bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (done()) return true;
            QThread::msleep(100);
        }
        return done();
    }

    void Focus(const QString& window) {
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QThread::msleep(200);
    }
    void Keys(const QStringList& keys) {
        for (const QString& k : keys) {
            Xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
            QThread::msleep(250);
        }
    }

    QTemporaryDir Home;
    QProcess Server;
    QProcess Editor;
    QString Display;
    QProcessEnvironment Env;
};

TEST_F(EndToEndTest, NewNegativeAndSaveAsBmpThroughTheSaveDialog) {
    Editor.setProcessEnvironment(Env);
    Editor.setProgram(QStringLiteral(RASTO_BINARY));
    Editor.start();
    ASSERT_TRUE(Editor.waitForStarted(10000));

    // The main window shows once the splash has gone.
    const QString main = WaitForWindow(QStringLiteral("^Rasto 0\\.2"), 30000);
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    Focus(main);
    Keys({QStringLiteral("ctrl+n")});
    const QString newDialog = WaitForWindow(QStringLiteral("^Nowy obraz"));
    ASSERT_FALSE(newDialog.isEmpty()) << "Ctrl+N showed no New dialog";
    Focus(newDialog);
    Keys({QStringLiteral("Return")}); // 200 x 200, white
    ASSERT_TRUE(WaitFor([&] { return WaitForWindow(QStringLiteral("^Nowy obraz"), 1).isEmpty(); }));

    // "E&fekty" > "&Negatyw".
    Focus(main);
    Keys({QStringLiteral("alt+f"), QStringLiteral("n")});

    const QString target = Home.filePath(QStringLiteral("czarny.bmp"));
    Focus(main);
    Keys({QStringLiteral("ctrl+s")});
    const QString saveDialog = WaitForWindow(QStringLiteral("Save|Zapisz|Zachowaj"));
    ASSERT_FALSE(saveDialog.isEmpty()) << "Ctrl+S showed no save dialog";
    Focus(saveDialog);
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), target});
    Keys({QStringLiteral("Return")});

    Bitmap saved;
    ASSERT_TRUE(WaitFor([&] {
        QFile f(target);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = f.readAll();
        try {
            saved.LoadFromStream(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                static_cast<std::size_t>(bytes.size())));
        } catch (const std::exception&) {
            return false; // still being written
        }
        return saved.Width() > 0;
    })) << "no BMP file at "
        << target.toStdString();
    ASSERT_EQ(saved.Width(), 200);
    ASSERT_EQ(saved.Height(), 200);
    int notBlack = 0;
    for (int y = 0; y < saved.Height(); ++y)
        for (int x = 0; x < saved.Width(); ++x) notBlack += saved.Pixel(x, y) != 0;
    EXPECT_EQ(notBlack, 0) << "the saved picture is not the negative of a white one";
}

} // namespace
} // namespace rasto
