// A private X server for a test that needs a real display: Xvfb on a free display number it
// picks itself, with no window manager, stopped when the object goes.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace rasto {

class XvfbDisplay {
public:
    XvfbDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // -displayfd 1: the server writes the display number it took to its standard output.
        FServer.start(xvfb,
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!FServer.waitForStarted(5000)) return;
        QByteArray number;
        while (!number.contains('\n') && FServer.waitForReadyRead(10000))
            number += FServer.readAllStandardOutput();
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (ok) FName = QStringLiteral(":%1").arg(display);
    }
    ~XvfbDisplay() {
        if (FServer.state() == QProcess::NotRunning) return;
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) FServer.kill();
        FServer.waitForFinished(2000);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    static bool Installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
    }
    // ":N", or empty when the server did not start.
    QString Name() const { return FName; }

private:
    QProcess FServer;
    QString FName;
};

} // namespace rasto
