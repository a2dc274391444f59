// TMHint and TMHintWindow: every tooltip of the program in a painted window of our own.
//
// TMHint is the settings object (colours, wrap width, font, fixed footer caption). Made with an
// owner, it becomes the application's hint handler: it takes over the tooltip events of every
// widget, waits the hint pause (500 ms, or the short pause of 25 ms when a hint was showing just
// before), shows the widget's tooltip (the short part of its hint) in a TMHintWindow next to the
// cursor and hides it again after 5 s, on a click, a key or when the mouse leaves the widget.
//
// TMHintWindow measures and places itself by the quadrant of the screen that holds the cursor
// (ActivateHint) and paints the strip with its arrow, the centred text ("&" shown as it is) and
// the black footer band with the fixed caption. The geometry is a plain function (LayoutHint)
// so that it can be checked without a screen of a given size.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QTimer;

namespace rasto {

class TMHint;

// Where a hint window of a measured size goes for a cursor on a screen.
struct HintPlacement {
    int Corner = 2; // 0 top-right, 1 top-left, 2 bottom-right, 3 bottom-left quarter
    QRect Bounds;   // the window, in screen coordinates
};

// textRect: the size of the wrapped text plus 22 by 6; captionWidth: the footer caption's width.
HintPlacement LayoutHint(QPoint cursor, const QRect& screen, QSize textRect, int captionWidth);

class TMHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMHintWindow(QWidget* parent = nullptr);

    // Measures text with the settings of the main window's TMHint, places the window by the
    // cursor's quadrant of the screen that holds it and shows it without activating it.
    void ActivateHint(const QString& text, QPoint cursor, const QRect& screen);
    // The same at the cursor's real position on its screen.
    void ActivateHint(const QString& text);

    int FCorner = 2;
    int FArrowX = 0;
    int FArrowY = 0;
    QPointer<TMHint> FHint; // found again at each activation

    QString Text() const { return FText; }
    // The footer caption's font: small and bold.
    static QFont CaptionFont();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString FText;
    int FLineHeight = 0;
};

class TMHint : public QObject {
    Q_OBJECT
public:
    explicit TMHint(QObject* owner = nullptr);
    ~TMHint() override;

    enum ColorIndex { kBackground = 0, kBorder = 1, kArrowBackground = 2, kArrow = 3 };
    QColor Color(int index) const { return FColors[index & 3]; }
    void SetColor(int index, const QColor& color) { FColors[index & 3] = color; }

    QColor ColorBackground() const { return Color(kBackground); }
    QColor ColorBorder() const { return Color(kBorder); }
    QColor ColorArrowBackground() const { return Color(kArrowBackground); }
    QColor ColorArrow() const { return Color(kArrow); }

    int MaxHintWidth = 200;
    const QFont& Font() const { return FFont; }
    void SetFont(const QFont& font) { FFont = font; }
    // The footer's fixed text: the maker's web address in capitals.
    QString Caption;

    // Called before a hint shows; it may change the text or refuse the hint.
    std::function<void(QString& hint, bool& canShow)> OnShowHint;

    // The application's hint timings, in milliseconds.
    static constexpr int kHintShortPause = 25;
    static constexpr int kHintPause = 500;
    static constexpr int kHintHidePause = 5000;

    // The window that shows the hints (made on first use).
    TMHintWindow* Window();
    // The widget whose hint is showing or waiting to show.
    QWidget* Target() const { return FTarget; }
    // Shows the target's hint now, as the pause's end does.
    void ShowNow();
    void HideHint();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QColor FColors[4];
    QFont FFont;
    QPointer<TMHintWindow> FWindow;
    QPointer<QWidget> FTarget;
    QTimer* FShowTimer = nullptr;
    QTimer* FHideTimer = nullptr;
    QElapsedTimer FSinceHidden;

    void Enter(QWidget* w);
};

// The font of a hint: "MS Sans Serif", 8 point (11 pixels), or the nearest sans serif.
QFont DefaultHintFont();

} // namespace rasto
