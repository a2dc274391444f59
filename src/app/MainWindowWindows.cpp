// TForm1: the window commands of "&Okno" and the help command.
#include "MainWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QUrl>

#include <algorithm>

namespace rasto {

namespace {

// The help file, looked up in the current folder.
const char* const kHelpFile = "RastoHelp.hlp";

} // namespace

void TForm1::Ssiadujco1Click() {
    // Horizontal tiling: up to three windows one above another across the whole width; more
    // go into a grid. Minimised windows stay where they are, and a row at the bottom is left
    // free for them.
    QList<QMdiSubWindow*> windows;
    int iconRow = 0;
    for (QMdiSubWindow* w : ClientArea->subWindowList()) {
        if (w->isMinimized())
            iconRow = std::max(iconRow, w->height());
        else
            windows.append(w);
    }
    if (windows.size() > 3) {
        ClientArea->tileSubWindows();
        return;
    }
    QSize area = ClientArea->viewport()->size();
    area.setHeight(std::max(area.height() - iconRow, static_cast<int>(windows.size())));
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        const int top = area.height() * i / n;
        windows[i]->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    }
}

int TForm1::CaptionStep(const QWidget* window) {
    QStyleOptionTitleBar caption;
    caption.initFrom(window);
    return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &caption, window);
}

void TForm1::Kaskada1Click() {
    // Every window not minimised gets the same size: the client area less the room its steps take.
    // Each stands one caption further down and right than the one before, the active one last and
    // in front; as many steps as a third of the area holds, then the next starts at the corner.
    // Minimised windows stay where they are, with a row left free for them at the bottom.
    QList<QMdiSubWindow*> windows;
    int iconRow = 0;
    for (QMdiSubWindow* w : ClientArea->subWindowList(QMdiArea::StackingOrder)) {
        if (w->isMinimized())
            iconRow = std::max(iconRow, w->height());
        else
            windows.append(w);
    }
    if (windows.isEmpty()) return;
    QSize area = ClientArea->viewport()->size();
    area.setHeight(area.height() - iconRow);
    const int step = CaptionStep(windows.front());
    const int steps = std::max(0, std::min(area.width(), area.height()) / (3 * step));
    const QSize size(std::max(area.width() - steps * step, 1),
                     std::max(area.height() - steps * step, 1));
    for (int i = 0; i < windows.size(); ++i) {
        const int at = (i % (steps + 1)) * step;
        windows[i]->showNormal();
        windows[i]->setGeometry(at, at, size.width(), size.height());
        windows[i]->raise();
    }
}

void TForm1::Uporzdkuj1Click() {
    // Only minimised windows move: side by side from the bottom-left corner, a new row above
    // when a row is full.
    const QSize area = ClientArea->viewport()->size();
    int x = 0;
    int bottom = area.height();
    int rowHeight = 0;
    for (QMdiSubWindow* w : ClientArea->subWindowList()) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        if (x > 0 && x + s.width() > area.width()) {
            bottom -= rowHeight;
            x = 0;
            rowHeight = 0;
        }
        w->move(x, bottom - s.height());
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
}

void TForm1::Tematypomocy1Click() {
    // Opened with the desktop's program for its type; a missing file shows nothing.
    const QFileInfo help(QString::fromLatin1(kHelpFile));
    if (!help.isFile()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(help.absoluteFilePath()));
}

} // namespace rasto
