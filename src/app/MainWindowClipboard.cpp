// TForm1: Copy, Cut and Paste of the whole picture through the system clipboard.
//
// The clipboard gets the clipboard bitmap itself (PictureMimeData): image/png, image/bmp and the
// other image types Qt writes are made from it only when another program asks. Paste decodes the
// clipboard's picture straight into the new document's picture (PastedPicture): this program's
// copy, another program's PNG, BMP, JPEG or GIF through the program's own decoders, other image
// types through Qt's readers.
#include "MainWindow.h"

#include "ChildU.h"
#include "ui/PictureMimeData.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace rasto {

namespace {

// ClipBitmap takes a copy of the picture, which then replaces the clipboard's contents: the copy
// is all a Copy keeps beside the picture.
void CopyToClipboard(Bitmap& clipBitmap, const Bitmap& picture, const QObject& owner) {
    // The clipboard's last data go before the bitmap they serve changes.
    QApplication::clipboard()->clear();
    clipBitmap.Assign(picture);
    QApplication::clipboard()->setMimeData(new PictureMimeData(clipBitmap, owner));
}

// The clipboard's picture in the device format; empty when it holds none or one of no size.
Bitmap ClipboardPicture() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? PastedPicture(*data) : Bitmap();
}

} // namespace

void TForm1::ToolButton19Click(TChild& child) {
    Guarded([&] { CopyToClipboard(FClipBitmap, child.Picture(), *this); });
}

void TForm1::ToolButton47Click(TChild& child) {
    Guarded([&] {
        CopyToClipboard(FClipBitmap, child.Picture(), *this);
        // White in the picture's own format (the palette colour nearest to white), with no undo
        // snapshot: Undo goes back past the cut to the last command that took one.
        FillBitmap(child.Picture(), clWhite);
        child.Modified = true;
        child.PictureChanged();
    });
}

void TForm1::ToolButton21Click() {
    Guarded([&] {
        // The picture is complete before its window is made; the clipboard keeps its contents.
        Bitmap picture = ClipboardPicture();
        if (picture.Empty()) return;
        TChild* child = MakeDocument();
        try {
            child->SetPicture(std::move(picture));
            child->setWindowTitle(QStringLiteral("Nowy_%1").arg(DocumentCount()));
            child->Modified = true;
            EnableDocumentCommands();
            child->FormResize();
        } catch (...) {
            // No window without its picture: it goes before the error is reported.
            child->Modified = false;
            delete child;
            if (DocumentCount() == 0) ResetToNoDocument();
            throw;
        }
    });
}

} // namespace rasto
