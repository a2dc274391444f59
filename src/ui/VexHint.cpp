/*
 * Shows the application's tooltips in a window it paints itself. Widget events pass through
 * TMHint's event filter, where Enter finds the widget that carries the hint and starts the show
 * timer; its end runs ShowNow, which hands the text to TMHintWindow and starts the hide timer.
 * ActivateHint measures the text, has LayoutHint choose corner and bounds, and stores the corner
 * and line height that paintEvent reads. The margins added in measuring are taken off again in
 * painting, so both places must change together.
 */
#include "VexHint.h"

#include "ProgramSettings.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <array>

namespace rasto {

namespace {

// The arrow: offsets from its anchor for a cursor above left of the window; the other corners
// mirror it.
constexpr std::array<QPoint, 18> kArrow = {{{0, 0},
                                            {0, 6},
                                            {1, 6},
                                            {1, 0},
                                            {6, 0},
                                            {6, 1},
                                            {2, 1},
                                            {2, 4},
                                            {5, 7},
                                            {6, 7},
                                            {3, 4},
                                            {3, 3},
                                            {6, 6},
                                            {7, 6},
                                            {3, 2},
                                            {4, 2},
                                            {7, 5},
                                            {7, 6}}};

// Fixed, so TMHint::SetColor does not reach the caption, although the strip's default background
// has the same values.
const QColor kCaptionColor(255, 210, 83);

// A rectangle given by its edges, right and bottom not included.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Settings of a hint window whose main window holds no TMHint: the defaults.
TMHint& FallbackHint() {
    // Made once and kept to the end of the program.
    static TMHint* hint = new TMHint(nullptr);
    return *hint;
}

// Only a TMHint that is a direct child of a main window is found; otherwise the result is null and
// callers use the fallback.
TMHint* MainWindowHint() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            if (auto* hint = w->findChild<TMHint*>(QString(), Qt::FindDirectChildrenOnly))
                return hint;
    return nullptr;
}

} // namespace

QFont DefaultHintFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    // Pixels rather than points, so the size does not follow the screen's dots per inch.
    f.setPixelSize(11);
    return f;
}

// The window opens from the cursor toward the middle of the screen. On a 1920 by 1080 screen with
// a textRect of 150 by 19 and a caption of 100, a cursor at (100, 100) gives corner 1 and a 150 by
// 33 window at (112, 112); one at (1900, 1000) gives corner 2 and the place (1745, 962).
HintPlacement LayoutHint(QPoint cursor, const QRect& screen, QSize textRect, int captionWidth) {
    HintPlacement p;
    // A point on a dividing line belongs to the right or lower quarter.
    const bool left = cursor.x() < screen.left() + screen.width() / 2;
    const bool top = cursor.y() < screen.top() + screen.height() / 2;
    p.Corner = top ? (left ? 1 : 0) : (left ? 3 : 2);
    // The caption's 30 are 16 for borders and strip, 6 for the field's margins and 8 to spare.
    const int w = captionWidth + 30 < textRect.width() ? textRect.width() : captionWidth + 30;
    // These 14 and the 6 already in textRect make the 20 that paintEvent subtracts to get the
    // text's height back.
    const int h = textRect.height() + 14;
    // The cursor's own shape reaches to its lower right, so that side keeps a wider gap.
    const int g = p.Corner == 1 ? 12 : 5;
    const int x = cursor.x(), y = cursor.y();
    switch (p.Corner) {
    case 1:
        p.Bounds = QRect(x + g, y + g, w, h);
        break;
    case 0:
        p.Bounds = QRect(x - g - w, y + g, w, h);
        break;
    case 3:
        p.Bounds = QRect(x + g, y - g - h, w, h);
        break;
    default:
        p.Bounds = QRect(x - g - w, y - g - h, w, h);
        break;
    }
    return p;
}

// ---- TMHintWindow ---------------------------------------------------------------------------

TMHintWindow::TMHintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MHintWindow"));
    // Showing a hint must not take the keyboard focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QFont TMHintWindow::CaptionFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Small Fonts"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(7);
    f.setBold(true);
    return f;
}

void TMHintWindow::ActivateHint(const QString& text) {
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    ActivateHint(text, cursor, screen ? screen->geometry() : QRect(0, 0, 800, 600));
}

void TMHintWindow::ActivateHint(const QString& text, QPoint cursor, const QRect& screen) {
    FText = text;
    setWindowTitle(text);
    // Looked up each time, so a main window made later is found too; the QPointer turns null if
    // that TMHint is destroyed before a repaint.
    FHint = MainWindowHint();
    const TMHint& hint = FHint ? *FHint : FallbackHint();
    // No mnemonic flag: an "&" is shown as it is.
    const QFontMetrics fm(hint.Font());
    // With the default width of 200, lines wrap at 178 pixels. A longer single word is not broken,
    // so the result can be wider and the window grows with it.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, hint.MaxHintWidth - 22), 1 << 20),
                                    Qt::TextWordWrap, text);
    // The height of one line, from which paintEvent works out how far to lower the footer band; it
    // also serves as the height of an empty text.
    FLineHeight =
        fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextWordWrap, QStringLiteral("X"))
            .height();
    // The 22 are two borders, the strip's 14 and a margin of 3 on either side, so the text area in
    // paintEvent is at least as wide as measured here.
    const QSize textRect(r.width() + 22, std::max(r.height(), FLineHeight) + 6);
    const int captionWidth = QFontMetrics(CaptionFont()).horizontalAdvance(hint.Caption);
    const HintPlacement p = LayoutHint(cursor, screen, textRect, captionWidth);
    FCorner = p.Corner;
    setGeometry(p.Bounds);
    show();
    raise();
    // Needed when the window is already visible: another text in the same geometry would not cause
    // a repaint by itself.
    update();
}

void TMHintWindow::paintEvent(QPaintEvent*) {
    const TMHint& hint = FHint ? *FHint : FallbackHint();
    const QRect c = rect();
    const int cl = c.left(), ct = c.top(), cr = c.left() + c.width(), cb = c.top() + c.height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The strip goes on the side of the cursor.
    const bool stripLeft = FCorner == 1 || FCorner == 3;
    // At a width of 150 with the strip on the left, the strip covers x 1 to 14 and the field 15 to
    // 148.
    const QRect strip =
        stripLeft ? Edges(cl + 1, ct + 1, cl + 15, cb - 1) : Edges(cr - 15, ct + 1, cr - 1, cb - 1);
    const QRect field =
        stripLeft ? Edges(cl + 15, ct + 1, cr - 1, cb - 1) : Edges(cl + 1, ct + 1, cr - 15, cb - 1);
    p.fillRect(strip, hint.ColorArrowBackground());
    p.fillRect(field, hint.ColorBackground());
    p.setPen(hint.ColorBorder());
    p.setBrush(Qt::NoBrush);
    p.drawRect(c.adjusted(0, 0, -1, -1));

    const int sl = strip.left(), st = strip.top();
    const int sr = sl + strip.width(), sb = st + strip.height();
    // The edges sr and sb are not included, so sr - 3 leaves two free columns on the right, as sl
    // + 2 does on the left.
    switch (FCorner) {
    case 1:
        FArrowX = sl + 2, FArrowY = st + 2;
        break;
    case 0:
        FArrowX = sr - 3, FArrowY = st + 2;
        break;
    case 3:
        FArrowX = sl + 2, FArrowY = sb - 3;
        break;
    default:
        FArrowX = sr - 3, FArrowY = sb - 3;
        break;
    }
    // For corner 0 the offset (5, 7) lands five pixels left of the anchor and seven below it.
    const int sx = stripLeft ? 1 : -1;
    const int sy = FCorner == 0 || FCorner == 1 ? 1 : -1;
    std::array<QPoint, kArrow.size()> arrow;
    for (std::size_t i = 0; i < kArrow.size(); ++i)
        arrow[i] = QPoint(FArrowX + sx * kArrow[i].x(), FArrowY + sy * kArrow[i].y());
    p.setPen(QPen(hint.ColorArrow(), 0));
    p.drawPolyline(arrow.data(), static_cast<int>(arrow.size()));

    const int fl = field.left(), ft = field.top();
    const int fr = fl + field.width(), fb = ft + field.height();
    p.setFont(hint.Font());
    p.setPen(Qt::black);
    const QRect textArea = Edges(fl + 3, ft + 1, fr - 3, fb - 1);
    p.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FText);

    // The band sits under the last line of the text: for one line 18 pixels below the text's
    // top, and as many lines lower as the text has more.
    const int textHeight = c.height() - 20;
    const int bandTop = ft + 17 + std::max(0, textHeight - FLineHeight);
    p.fillRect(Edges(fl, bandTop, fr, fb), Qt::black);
    p.setFont(CaptionFont());
    p.setPen(kCaptionColor);
    p.drawText(Edges(fl + 3, bandTop + 2, fr - 3, fb - 1),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hint.Caption);
}

// ---- TMHint ---------------------------------------------------------------------------------

TMHint::TMHint(QObject* owner) : QObject(owner) {
    FColors[kBackground] = QColor(255, 255, 255);
    FColors[kBorder] = QColor(0, 0, 0);
    FColors[kArrowBackground] = QColor(255, 210, 83);
    FColors[kArrow] = QColor(0, 0, 0);
    FFont = DefaultHintFont();
    Caption = MakerWebHost().toUpper();
    // Only a hint with an owner takes over the application's tooltips.
    if (!owner) return;
    FShowTimer = new QTimer(this);
    FShowTimer->setSingleShot(true);
    connect(FShowTimer, &QTimer::timeout, this, &TMHint::ShowNow);
    FHideTimer = new QTimer(this);
    FHideTimer->setSingleShot(true);
    FHideTimer->setInterval(kHintHidePause);
    connect(FHideTimer, &QTimer::timeout, this, &TMHint::HideHint);
    qApp->installEventFilter(this);
}

TMHint::~TMHint() {
    if (qApp) qApp->removeEventFilter(this);
    // The window has no parent to delete it; the QPointer is null if it was not made or is already
    // gone.
    delete FWindow.data();
}

TMHintWindow* TMHint::Window() {
    if (!FWindow) FWindow = new TMHintWindow;
    return FWindow;
}

void TMHint::ShowNow() {
    // The target may have been destroyed during the pause, which empties the QPointer.
    if (!FTarget) return;
    QString text = FTarget->toolTip();
    bool canShow = true;
    if (OnShowHint) OnShowHint(text, canShow);
    if (!canShow || text.isEmpty()) return;
    Window()->ActivateHint(text);
    if (FHideTimer) FHideTimer->start();
}

void TMHint::HideHint() {
    if (FShowTimer) FShowTimer->stop();
    if (FHideTimer) FHideTimer->stop();
    if (FWindow && FWindow->isVisible()) {
        FWindow->hide();
        // Only a hint that was visible starts this clock; cancelling one still waiting earns no
        // short pause.
        FSinceHidden.start();
    }
}

// Climbs from w to the nearest widget with a tooltip, so a plain child shows its parent's hint,
// but stops at a window. Moving about within the same target leaves the timers as they are.
void TMHint::Enter(QWidget* w) {
    QWidget* target = w;
    while (target && target->toolTip().isEmpty() && !target->isWindow())
        target = target->parentWidget();
    if (target && target->toolTip().isEmpty()) target = nullptr;
    if (target == FTarget) return;
    // Must be read before HideHint, which closes the window.
    const bool wasShowing = FWindow && FWindow->isVisible();
    HideHint();
    FTarget = target;
    if (!target) return;
    // Straight from one hint to the next: the short pause.
    const bool recent =
        wasShowing || (FSinceHidden.isValid() && FSinceHidden.elapsed() < kHintPause);
    // A widget entered 100 ms after the last hint closed waits 25 ms, one entered after 600 ms
    // waits the full 500.
    FShowTimer->start(recent ? kHintShortPause : kHintPause);
}

bool TMHint::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w == FWindow) return false;
    switch (e->type()) {
    case QEvent::ToolTip:
        // Qt's own tooltip never shows; ours follows the enter and leave of the widget.
        if (!FTarget) Enter(w);
        return true;
    case QEvent::Enter:
        Enter(w);
        break;
    case QEvent::Leave:
        if (w == FTarget) {
            HideHint();
            FTarget = nullptr;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // The target stays set, so the hint does not come back until the mouse leaves the widget
        // or reaches another target.
        if (FShowTimer && (FShowTimer->isActive() || (FWindow && FWindow->isVisible()))) HideHint();
        break;
    default:
        break;
    }
    return false;
}

} // namespace rasto
