// The real editor on a real X display: it starts, the splash goes, New makes a picture, the pencil
// draws a diagonal on it with the real mouse, Save writes it through the save dialog, and the file
// holds exactly that line. Driven from outside with xdotool, on an Xvfb of its own (a free display
// that Xvfb picks); the picture is found on the screen through a screenshot (xwd).
#include "raster/Bitmap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace rasto {
namespace {

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed: the end-to-end test needs it";
        ASSERT_TRUE(Home.isValid());
        // The editor runs under the locale the environment names, which must then exist.
        if (const char* locale = std::getenv("LC_ALL"); locale && *locale)
            ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
                << "no locale " << locale << ": scripts/install-deps.sh makes it";
        // -displayfd: Xvfb picks a free display and writes its number once it is ready.
        // -noreset: each xdotool run is a client that comes and goes, and a server whose last
        // client went resets, refusing the editor's connection meanwhile.
        Server.setProgram(QStringLiteral("Xvfb"));
        Server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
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

    // The top-left corner on the screen of a white picture `side` pixels wide: read from an X
    // window dump of the whole screen.
    std::optional<QPoint> FindWhitePicture(int side) {
        QProcess p;
        p.setProcessEnvironment(Env);
        p.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
        p.waitForFinished(20000);
        const QByteArray dump = p.readAllStandardOutput();
        auto card = [&](int i) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(dump.constData()) + 4 * i;
            return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                   std::uint32_t(b[2]) << 8 | b[3];
        };
        if (dump.size() < 100) return std::nullopt;
        const std::uint32_t headerSize = card(0), width = card(4), height = card(5);
        const std::uint32_t lsbFirst = card(7) == 0, bitsPerPixel = card(11);
        const std::uint32_t bytesPerLine = card(12), colours = card(19);
        const std::size_t data = headerSize + 12 * std::size_t(colours);
        if (bitsPerPixel != 32 || dump.size() < qsizetype(data + bytesPerLine * height))
            return std::nullopt;
        auto white = [&](std::uint32_t x, std::uint32_t y) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(dump.constData()) + data +
                            y * bytesPerLine + 4 * x;
            const std::uint32_t v = lsbFirst ? (std::uint32_t(b[2]) << 16 | b[1] << 8 | b[0])
                                             : (std::uint32_t(b[1]) << 16 | b[2] << 8 | b[3]);
            return (v & 0xFFFFFF) == 0xFFFFFF;
        };
        // The hatch around the picture is white between its lines, so a row of the picture is
        // the only place with a long white run, and the picture's columns the only ones white
        // all the way down.
        const std::uint32_t n = std::uint32_t(side);
        for (std::uint32_t y = 0; y + n <= height; ++y) {
            std::uint32_t run = 0;
            for (std::uint32_t x = 0; x < width; ++x) {
                run = white(x, y) ? run + 1 : 0;
                if (run < n) continue;
                std::uint32_t end = x;
                while (end + 1 < width && white(end + 1, y)) ++end;
                for (std::uint32_t left = x + 1 - n; left + n <= end + 1; ++left) {
                    std::uint32_t rows = 0;
                    while (rows < n && white(left, y + rows)) ++rows;
                    if (rows == n) return QPoint(int(left), int(y));
                }
                break;
            }
        }
        return std::nullopt;
    }

    // Starts the editor, makes a new picture of the New dialog's first settings (200 x 200,
    // white) and chooses the tool of the item at `tool` (from 1) of "&Narzędzia" from the
    // keyboard. Returns the picture's top-left corner on the screen, or none on failure; Main is
    // the main window.
    std::optional<QPoint> NewPictureWithTool(int tool) {
        Editor.setProcessEnvironment(Env);
        Editor.setProgram(QStringLiteral(RASTO_BINARY));
        Editor.start();
        if (!Editor.waitForStarted(10000)) {
            ADD_FAILURE() << "the editor did not start";
            return std::nullopt;
        }
        // The main window shows once the splash has gone.
        Main = WaitForWindow(QStringLiteral("^Rasto 0\\.2"), 30000);
        if (Main.isEmpty()) {
            // Its exit, if it has gone, comes with the next wait.
            const bool ended = Editor.waitForFinished(100);
            ADD_FAILURE() << "the main window did not show; the editor "
                          << (ended ? "ended: " : "runs: ")
                          << Editor.readAllStandardError().toStdString();
            return std::nullopt;
        }
        Focus(Main);
        Keys({QStringLiteral("ctrl+n")});
        const QString newDialog = WaitForWindow(QStringLiteral("^Nowy obraz"));
        if (newDialog.isEmpty()) {
            ADD_FAILURE() << "Ctrl+N showed no New dialog";
            return std::nullopt;
        }
        Focus(newDialog);
        Keys({QStringLiteral("Return")});
        if (!WaitFor([&] { return WaitForWindow(QStringLiteral("^Nowy obraz"), 1).isEmpty(); })) {
            ADD_FAILURE() << "the New dialog stayed";
            return std::nullopt;
        }
        // "&Narzędzia" opened from the keyboard starts on its first item.
        Focus(Main);
        QStringList keys = {QStringLiteral("alt+n")};
        for (int i = 1; i < tool; ++i) keys << QStringLiteral("Down");
        Keys(keys << QStringLiteral("Return"));
        std::optional<QPoint> at;
        if (!WaitFor([&] { return (at = FindWhitePicture(200)).has_value(); }))
            ADD_FAILURE() << "the white 200 x 200 picture is not on the screen";
        return at;
    }

    // Whether the white picture on the screen is `side` pixels a side: one that large is there,
    // and none larger by a period of the hatch around it (8 pixels), whose white gaps may border
    // it.
    bool WhitePictureIs(int side) {
        return FindWhitePicture(side).has_value() && !FindWhitePicture(side + 8).has_value();
    }

    QTemporaryDir Home;
    QProcess Server;
    QProcess Editor;
    QString Main;
    QString Display;
    QProcessEnvironment Env;
};

TEST_F(EndToEndTest, NewPencilLineAndSaveAsBmpThroughTheSaveDialog) {
    const std::optional<QPoint> at = NewPictureWithTool(5); // the pencil
    ASSERT_TRUE(at.has_value());
    // A drag from (20, 20) to (180, 180) of the picture in steps of 10 pixels.
    auto moveTo = [&](int x, int y) {
        Xdo({QStringLiteral("mousemove"), QString::number(at->x() + x),
             QString::number(at->y() + y)});
        QThread::msleep(30);
    };
    moveTo(20, 20);
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int d = 30; d <= 180; d += 10) moveTo(d, d);
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    QThread::msleep(200);

    const QString target = Home.filePath(QStringLiteral("czarny.bmp"));
    Focus(Main);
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
    // A one-pixel black line from (20, 20) on, its last point (180, 180) perhaps left out as a
    // line's end is; every other pixel white.
    for (int d = 20; d < 180; ++d) EXPECT_EQ(saved.Pixel(d, d), clBlack) << "at " << d;
    int black = 0, other = 0;
    for (int y = 0; y < saved.Height(); ++y)
        for (int x = 0; x < saved.Width(); ++x) {
            const TColor c = saved.Pixel(x, y);
            black += c == clBlack;
            other += c != clBlack && c != clWhite;
        }
    EXPECT_GE(black, 160);
    EXPECT_LE(black, 161);
    EXPECT_EQ(other, 0);
}

// The magnifier and Ctrl+wheel zoom by halves, also under a Polish locale, whose decimal comma
// once stopped the zoom at 1,5: two clicks make the picture 400 pixels a side, a notch of the
// wheel with Ctrl 500, three notches back 200.
TEST_F(EndToEndTest, MagnifierAndCtrlWheelZoomByHalves) {
    const std::optional<QPoint> at = NewPictureWithTool(3); // the magnifier
    ASSERT_TRUE(at.has_value());
    const QString x = QString::number(at->x() + 100), y = QString::number(at->y() + 100);
    Xdo({QStringLiteral("mousemove"), x, y, QStringLiteral("click"), QStringLiteral("1"),
         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"),
         QStringLiteral("1")});
    EXPECT_TRUE(WaitFor([&] { return WhitePictureIs(400); })) << "two clicks: not 400 a side";
    auto wheel = [&](const char* button, int notches) {
        QStringList commands = {QStringLiteral("keydown"), QStringLiteral("ctrl")};
        for (int i = 0; i < notches; ++i)
            commands << QStringLiteral("click") << QLatin1String(button) << QStringLiteral("sleep")
                     << QStringLiteral("0.2");
        Xdo(commands << QStringLiteral("keyup") << QStringLiteral("ctrl"));
    };
    wheel("4", 1);
    EXPECT_TRUE(WaitFor([&] { return WhitePictureIs(500); })) << "a notch in: not 500 a side";
    wheel("5", 3);
    EXPECT_TRUE(WaitFor([&] { return WhitePictureIs(200); })) << "three notches out: not 200";
}

} // namespace
} // namespace rasto
