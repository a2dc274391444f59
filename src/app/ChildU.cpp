#include "ChildU.h"

#include "MainWindow.h"
#include "raster/Numeric.h"
#include "raster/PixelAccess.h"
#include "tools/Tools.h"
#include "ui/Dialogs.h"
#include "ui/QtColor.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace rasto {

namespace {

// Ids count up from 1 as windows are constructed, and closing a window does not give its id back.
DocumentId gNextId = 1;

// Shape1: the silver diagonal cross-hatch behind the picture, on the light scroll-box colour.
class HatchArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), Qt::white);
        // The pattern brush paints only its lines, so the white fill has to come first.
        p.fillRect(e->rect(), QBrush(QColor(192, 192, 192), Qt::DiagCrossPattern));
    }
};

// The table has exactly `size` entries whatever the palette's length, so each index the pixel
// format can hold has a colour; a longer palette is cut off.
QList<QRgb> ColorTable(const Palette& palette, int size) {
    QList<QRgb> table(size, qRgb(0, 0, 0)); // indices past the palette read as black
    for (int i = 0; i < size && i < static_cast<int>(palette.size()); ++i)
        table[i] = ToQRgb(palette[static_cast<std::size_t>(i)]);
    return table;
}

// The rows and columns of `source` of a 32-bit picture as opaque RGB32, in `buffer` (made larger
// when it is too small). Qt takes the top byte of RGB32 for 0xFF, while the bitmap's own is
// unused (and 0), which a target with alpha (a grab, a print, a compositing window manager)
// would show as transparent. The bitmap stays as it is: saving and pixel reads see its bytes.
QImage OpaqueCopy(const Bitmap& bmp, const QRect& source, QImage& buffer) {
    if (buffer.width() < source.width() || buffer.height() < source.height())
        buffer = QImage(std::max(buffer.width(), source.width()),
                        std::max(buffer.height(), source.height()), QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(source.width());
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* in = bmp.ScanLine(source.top() + y) + std::size_t(source.left()) * 4;
        auto* out = reinterpret_cast<std::uint32_t*>(buffer.scanLine(y));
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, in + 4 * x, 4);
            out[x] = v | 0xFF000000u;
        }
    }
    return QImage(buffer.bits(), source.width(), source.height(), buffer.bytesPerLine(),
                  QImage::Format_RGB32);
}

// The picture as a QImage over the bitmap's own bytes where Qt has the format. 32-bit pictures
// are copied opaque into `buffer` and 4-bit ones unpacked to 8 bits, only the rows and columns of
// `source`, which then becomes the rectangle within the returned image.
QImage DisplayImage(const Bitmap& bmp, QRect& source, QImage& buffer) {
    const int w = bmp.Width(), h = bmp.Height();
    const auto stride = static_cast<qsizetype>(bmp.RowStride());
    switch (bmp.Format()) {
    case PixelFormat::Device:
    case PixelFormat::Bit32: {
        QImage img = OpaqueCopy(bmp, source, buffer);
        source.moveTo(0, 0);
        return img;
    }
    case PixelFormat::Bit24:
        return QImage(bmp.Bits(), w, h, stride, QImage::Format_BGR888);
    case PixelFormat::Bit16:
        return QImage(bmp.Bits(), w, h, stride, QImage::Format_RGB16);
    case PixelFormat::Bit15:
        return QImage(bmp.Bits(), w, h, stride, QImage::Format_RGB555);
    case PixelFormat::Bit8: {
        QImage img(bmp.Bits(), w, h, stride, QImage::Format_Indexed8);
        img.setColorTable(ColorTable(bmp.GetPalette(), 256));
        return img;
    }
    case PixelFormat::Bit1: {
        QImage img(bmp.Bits(), w, h, stride, QImage::Format_Mono);
        img.setColorTable(ColorTable(bmp.GetPalette(), 2));
        return img;
    }
    case PixelFormat::Bit4: {
        QImage img(source.width(), source.height(), QImage::Format_Indexed8);
        img.setColorTable(ColorTable(bmp.GetPalette(), 16));
        for (int y = 0; y < source.height(); ++y) {
            const std::uint8_t* row = bmp.ScanLine(source.top() + y);
            uchar* out = img.scanLine(y);
            for (int x = 0; x < source.width(); ++x)
                out[x] = static_cast<uchar>(Bits4::Get(row, source.left() + x));
        }
        source.moveTo(0, 0);
        return img;
    }
    }
    return {};
}

} // namespace

// ---- the image control ----------------------------------------------------------------------

TPictureView::TPictureView(TChild* child, QWidget* parent) : TOImg(parent), FChild(child) {
    setObjectName(QStringLiteral("Image"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // While an effect works on a picture, presses and releases (which change pictures) wait.
    OnMouseDown = [child](TOImg*, Qt::MouseButton b, QPoint p) {
        if (!child->MainForm()->RoutineRunning()) child->ImageMouseDown(b, p.x(), p.y());
    };
    OnMouseMove = [child](TOImg*, QPoint p) {
        // The release of a drag may have gone to a dialog or a menu that held the pointer.
        child->MainForm()->EndDragUnlessHeld(QGuiApplication::mouseButtons());
        child->ImageMouseMove(p.x(), p.y());
    };
    OnMouseUp = [child](TOImg*, Qt::MouseButton b, QPoint p) {
        if (!child->MainForm()->RoutineRunning()) child->ImageMouseUp(b, p.x(), p.y());
    };
    OnMouseLeave = [child](TOImg*) { child->ImageMouseLeave(); };
}

// The old pixmap is dropped first because grab() renders through paintEvent, which would otherwise
// draw the earlier frozen picture again. Call this before the effect changes its first pixel. If
// nothing is visible, FFrozen stays null and painting goes on from the live bitmap.
void TPictureView::Freeze() {
    FFrozen = QPixmap();
    FFrozenRect = visibleRegion().boundingRect();
    if (!FFrozenRect.isEmpty()) FFrozen = grab(FFrozenRect);
}

// No repaint is scheduled here; the caller has to ask for one to bring the changed picture to the
// screen.
void TPictureView::Thaw() {
    FFrozen = QPixmap();
    FFrozenRect = QRect();
}

void TPictureView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (FFrozen.isNull()) {
        PaintPicture(p, e->region());
        return;
    }
    // The live part first: its stretched pixels may reach into the kept part, which then covers
    // them.
    PaintPicture(p, e->region() - FFrozenRect);
    // The grabbed pixmap is measured in device pixels. At a ratio of 2, a rectangle starting 10
    // control pixels right of the frozen area is read from pixmap column 20.
    const qreal ratio = FFrozen.devicePixelRatio();
    for (const QRect& r : e->region() & FFrozenRect) {
        const QRectF source(QPointF(r.topLeft() - FFrozenRect.topLeft()) * ratio,
                            QSizeF(r.size()) * ratio);
        p.drawPixmap(QRectF(r), FFrozen, source);
    }
}

void TPictureView::PaintPicture(QPainter& p, const QRegion& region) {
    const Bitmap& bmp = FChild->Picture();
    if (region.isEmpty()) return;
    if (bmp.Empty()) {
        for (const QRect& r : region) p.fillRect(r, Qt::white);
        return;
    }
    // Only the bitmap pixels under the exposed rectangles are drawn, stretched nearest-neighbour;
    // a rubber band exposes a few thin rectangles, not the picture inside it.
    const double sx = static_cast<double>(width()) / bmp.Width();
    const double sy = static_cast<double>(height()) / bmp.Height();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& r : region) {
        const int x0 = std::max(0, static_cast<int>(std::floor(r.left() / sx)));
        const int y0 = std::max(0, static_cast<int>(std::floor(r.top() / sy)));
        const int x1 = std::min(bmp.Width(), static_cast<int>(std::ceil((r.right() + 1) / sx)));
        const int y1 = std::min(bmp.Height(), static_cast<int>(std::ceil((r.bottom() + 1) / sy)));
        if (x1 <= x0 || y1 <= y0) continue;
        QRect source(x0, y0, x1 - x0, y1 - y0);
        const QRectF target(x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
        // The copy's buffer is kept for the next paint while it is no larger than what is shown
        // (a zoom below 1 shows more pixels than the screen has).
        QImage temporary;
        const bool keep = source.width() <= r.width() && source.height() <= r.height();
        const QImage img = DisplayImage(bmp, source, keep ? FShown : temporary);
        p.drawImage(target, img, QRectF(source));
    }
}

// ---- the document window --------------------------------------------------------------------

TChild::TChild(TForm1* form1, QWidget* parent)
    : QMdiSubWindow(parent), FForm1(form1), FId(gNextId++) {
    setObjectName(QStringLiteral("Child"));
    // An accepted close deletes the window and the picture it owns, so pointers to either must not
    // be kept past it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(form1->windowIcon());
    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // FormResize sets the content's size itself; a resizable widget would be stretched by the
    // scroll area instead.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    FContent = new HatchArea;
    FContent->setObjectName(QStringLiteral("Shape1"));
    BgBitmap = new QWidget(FContent);
    BgBitmap->setObjectName(QStringLiteral("BgBitmap"));
    BgBitmap->setAutoFillBackground(true);
    QPalette pal = BgBitmap->palette();
    pal.setColor(QPalette::Window, Qt::white);
    BgBitmap->setPalette(pal);
    // The image sits at the origin of BgBitmap, so moving BgBitmap is what positions the picture.
    Image = new TPictureView(this, BgBitmap);
    Image->move(0, 0);
    Image->resize(0, 0);
    ScrollBox1->setWidget(FContent);
    // The filters go in after BgBitmap, Image and FContent exist, because handling a resize uses
    // all three.
    ScrollBox1->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
    setWidget(ScrollBox1);
    FormCreate();
}

TChild::~TChild() = default;

void TChild::FormCreate() {
    Edit1 = QStringLiteral("1,0");
    // The undo store belongs to the form, so constructing any document window clears the one that
    // the other windows use too.
    FForm1->Undo().Clear();
    FForm1->UpdateUndoCommands();
}

double TChild::Zoom() const {
    return ReadDecimal(Edit1.toStdString()).value_or(1.0);
}

QString TChild::FileNamePart() const {
    const QString caption = windowTitle();
    // A missing separator gives -1, so a caption without any is returned whole. In "C:\a/b.bmp"
    // the separators are at 1, 2 and 4; the last one wins and leaves "b.bmp".
    int cut = -1;
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = std::max(cut, static_cast<int>(caption.lastIndexOf(sep)));
    return caption.mid(cut + 1);
}

void TChild::FormActivate() {
    FForm1->SetPanelText(2, QStringLiteral("%1%").arg(Round(Zoom() * 100.0)));
}

void TChild::FormResize() {
    const QSize image = Image->size();
    BgBitmap->resize(image);
    int left = ScrollBox1->width() / 2 - image.width() / 2;
    int top = ScrollBox1->height() / 2 - image.height() / 2;
    // In a box 800 wide, an image of 300 starts at 250, while one of 1000 would start at -100. It
    // is held at 0, since the scroll bars cannot reach content left of or above the origin.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    BgBitmap->move(left, top);
    const QSize view = ScrollBox1->viewport()->size();
    FContent->resize(std::max(view.width(), left + image.width()),
                     std::max(view.height(), top + image.height()));
}

QSize TChild::ImageSize() const {
    return Image->size();
}

void TChild::SetImageSize(int width, int height) {
    FAutoSize = false;
    Image->resize(width, height);
    FormResize();
}

void TChild::SizeImageToZoom() {
    const double z = Zoom();
    // WymX and WymY must already be current. Zoom "1,5" on 100 x 80 gives 150 x 120. Centring is
    // left to FormResize, and while FAutoSize is still on, the next PictureChanged returns the
    // control to the bitmap's own size.
    Image->resize(static_cast<int>(Round(z * WymX)), static_cast<int>(Round(z * WymY)));
    Image->update();
}

void TChild::StretchToZoom() {
    const double z = Zoom();
    SetImageSize(static_cast<int>(Round(z * WymX)), static_cast<int>(Round(z * WymY)));
    Image->update();
}

void TChild::SetZoomText(const QString& text) {
    Edit1 = text;
    StretchToZoom();
    FormActivate(); // panel 2
}

void TChild::ZoomAt(bool in, QPoint at) {
    QWidget* view = ScrollBox1->viewport();
    const QPointF point = QPointF(Image->mapFrom(view, at)) / Zoom();
    SetZoomText(QString::fromStdString(SteppedZoomText(Edit1.toStdString(), in)));
    const QPoint now = Image->mapTo(view, (point * Zoom()).toPoint());
    QScrollBar* h = ScrollBox1->horizontalScrollBar();
    QScrollBar* v = ScrollBox1->verticalScrollBar();
    h->setValue(h->value() + now.x() - at.x());
    v->setValue(v->value() + now.y() - at.y());
}

// The wheel scrolls the picture (Shift: sideways); with Ctrl it zooms by the magnifier's steps.
bool TChild::WheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        FWheelZoom += e->angleDelta().y();
        const QPoint at = e->position().toPoint();
        for (; FWheelZoom >= 120; FWheelZoom -= 120) ZoomAt(true, at);
        for (; FWheelZoom <= -120; FWheelZoom += 120) ZoomAt(false, at);
        e->accept();
        return true;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        // The turn goes to the horizontal bar, as a sideways turn with no key would.
        const QPoint turn(e->angleDelta().y(), e->angleDelta().x());
        const QPoint pixels(e->pixelDelta().y(), e->pixelDelta().x());
        QWheelEvent sideways(e->position(), e->globalPosition(), pixels, turn, e->buttons(),
                             e->modifiers() & ~Qt::ShiftModifier, e->phase(), e->inverted());
        QCoreApplication::sendEvent(ScrollBox1->horizontalScrollBar(), &sideways);
        e->accept();
        return true;
    }
    return false;
}

void TChild::SetPicture(Bitmap&& picture) {
    // Copied out before the assignment replaces the whole bitmap, and put back after it.
    const DrawState state = FPicture.State();
    FPicture = std::move(picture);
    FPicture.State() = state;
    TakePictureSize();
    PictureChanged();
}

void TChild::TakePictureSize() {
    WymX = FPicture.Width();
    WymY = FPicture.Height();
}

void TChild::PictureChanged(const QRect& dirty) {
    const QSize own(FPicture.Width(), FPicture.Height());
    if (FAutoSize && Image->size() != own) {
        Image->resize(own);
        BgBitmap->resize(own);
        Image->update();
        return;
    }
    Image->update(ControlArea(dirty));
}

QRect TChild::ControlArea(const QRect& dirty) const {
    if (dirty.isEmpty() || FPicture.Empty()) return Image->rect();
    const double sx = static_cast<double>(Image->width()) / FPicture.Width();
    const double sy = static_cast<double>(Image->height()) / FPicture.Height();
    return QRectF(dirty.left() * sx, dirty.top() * sy, dirty.width() * sx, dirty.height() * sy)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

Point TChild::ImagePoint(int x, int y) const {
    // The zoom is read anew at each event: the magnifier changes it between them.
    return rasto::ImagePoint(x, y, Zoom());
}

void TChild::ImageMouseDown(Qt::MouseButton button, int x, int y) {
    FForm1->ToolPress(*this, ImagePoint(x, y), button);
}

void TChild::ImageMouseMove(int x, int y) {
    FForm1->ToolMove(*this, ImagePoint(x, y));
}

void TChild::ImageMouseUp(Qt::MouseButton button, int x, int y) {
    FForm1->ToolRelease(*this, ImagePoint(x, y), button);
}

void TChild::ImageMouseLeave() {
    if (!FClosing) FForm1->SetPanelText(1, QStringLiteral("-- x --"));
    FForm1->Palette1MouseLeave();
}

bool TChild::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Wheel && watched == ScrollBox1->viewport() &&
        WheelEvent(static_cast<QWheelEvent*>(e)))
        return true;
    if (e->type() == QEvent::Resize) {
        if (watched == ScrollBox1) FormResize();
        if (watched == ScrollBox1->viewport()) {
            const QSize view = ScrollBox1->viewport()->size();
            const QRect bg = BgBitmap->geometry();
            FContent->resize(std::max(view.width(), bg.right() + 1),
                             std::max(view.height(), bg.bottom() + 1));
        }
    }
    return QMdiSubWindow::eventFilter(watched, e);
}

void TChild::closeEvent(QCloseEvent* e) {
    // A running effect reads this picture; the window waits for it.
    if (FForm1->RoutineRunning()) {
        e->ignore();
        return;
    }
    FForm1->EndDrag();
    if (Modified) {
        const QString text = QStringLiteral("Zapisać zmiany w \"%1\"?").arg(FileNamePart());
        switch (AppDialogs().Ask(this, TForm1::AppTitle(), text)) {
        case Dialogs::Answer::Cancel:
            e->ignore();
            return;
        case Dialogs::Answer::No:
            break;
        case Dialogs::Answer::Yes: {
            bool saved = false;
            try {
                saved = FForm1->SaveDocument(this);
            } catch (const std::exception& ex) {
                FForm1->ReportError(QString::fromUtf8(ex.what()));
            }
            // A failed or cancelled save keeps the window and its picture.
            if (!saved) {
                e->ignore();
                return;
            }
            break;
        }
        }
    }
    FClosing = true;
    if (FForm1->DocumentCount() == 1) FForm1->ResetToNoDocument();
    QMdiSubWindow::closeEvent(e);
}

} // namespace rasto
