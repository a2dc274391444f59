// TChild: one document window of the frame. It owns the picture and keeps the document's data:
// the true size WymX and WymY, the zoom factor as text in Edit1 ("1,0") and the Modified flag.
// The picture is shown stretched to the image control's size, nearest neighbour, inside a
// scrolling area over a silver cross-hatch; the layout rule (FormResize) centres it there.
#pragma once

#include "document/Undo.h"
#include "raster/Bitmap.h"
#include "ui/OImg.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QScrollArea;
class QWheelEvent;

namespace rasto {

class TForm1;

// The image control: paints the document's bitmap (not TOImg's own picture, which stays empty)
// stretched to its own size, nearest neighbour, only the exposed part, and reports the mouse to
// its document window in control pixels.
class TPictureView : public TOImg {
    Q_OBJECT
public:
    explicit TPictureView(class TChild* child, QWidget* parent);

    // While an effect changes the picture in place, the window keeps showing the picture as it
    // was: Freeze keeps what the visible part shows now, and repaints there draw that until Thaw.
    // Only the visible part is kept (a screenful, not the picture); a part scrolled into view
    // meanwhile is drawn from the picture.
    void Freeze();
    void Thaw();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void PaintPicture(QPainter& p, const QRegion& region);

    TChild* FChild;
    QImage FShown; // what 32-bit pictures are copied into to be drawn, kept between paints
    QPixmap FFrozen;
    QRect FFrozenRect; // in the control's pixels
};

class TChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TChild(TForm1* form1, QWidget* parent = nullptr);
    ~TChild() override;

    Bitmap& Picture() { return FPicture; }
    const Bitmap& Picture() const { return FPicture; }
    DocumentId Id() const { return FId; }
    TForm1* MainForm() const { return FForm1; }

    int WymX = 0;
    int WymY = 0;
    QString Edit1 = QStringLiteral("1,0");
    bool Modified = false;

    // The zoom factor read from Edit1.
    double Zoom() const;
    // The caption's file-name part: after the last backslash, slash or colon.
    QString FileNamePart() const;

    // The document takes `picture` (no copy; the document's pen, brush and pen position stay),
    // WymX and WymY take its size, and it is repainted.
    void SetPicture(Bitmap&& picture);
    // WymX and WymY from the picture's size, after a command changed it in place.
    void TakePictureSize();

    // After the bitmap changed: repaint it, and while the control sizes itself, give the control
    // the bitmap's size. `dirty` in image pixels; empty repaints everything.
    void PictureChanged(const QRect& dirty = QRect());
    // The part of the image control that shows image pixels `dirty` (empty: all of it).
    QRect ControlArea(const QRect& dirty) const;
    // The image control's size. SetImageSize ends its sizing by itself for good.
    QSize ImageSize() const;
    void SetImageSize(int width, int height);
    bool ImageAutoSize() const { return FAutoSize; }
    // Image control size from the zoom factor and WymX, WymY (Undo, Redo, magnifier, crop).
    void SizeImageToZoom();
    // The image control stretches the picture to the zoom factor and ends its sizing by itself,
    // then the layout rule (the magnifier, the crop).
    void StretchToZoom();
    // The zoom factor's text becomes `text`; the picture is stretched to it and panel 2 shows it.
    void SetZoomText(const QString& text);
    // One step of the magnifier in or out, keeping the picture's point under `at` (in the scroll
    // box's visible area) where it is, as far as the scroll bars allow.
    void ZoomAt(bool in, QPoint at);

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* BgBitmap = nullptr;
    TPictureView* Image = nullptr;

    void FormCreate();
    void FormActivate();
    void FormResize();
    // The mouse on the image control, in its pixels: mapped to image pixels (ImagePoint) and handed
    // to the selected tool.
    Point ImagePoint(int x, int y) const;
    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseUp(Qt::MouseButton button, int x, int y);
    void ImageMouseLeave();

protected:
    void closeEvent(QCloseEvent* e) override; // FormClose
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TForm1* FForm1;
    Bitmap FPicture;
    DocumentId FId;
    bool FAutoSize = true;
    QWidget* FContent = nullptr;
    // The wheel's turn with Ctrl not yet a step of the zoom (a step is 120, one notch).
    int FWheelZoom = 0;
    bool WheelEvent(QWheelEvent* e);
    // Set once the window has agreed to close: its last mouse-leave no longer writes the status
    // bar, which by then shows no document.
    bool FClosing = false;
};

} // namespace rasto
