// The clipboard's copy of a picture, offered to other programs and to Qt, each type made from
// the picture only when one of them asks for it, and made anew at each request:
//   image/png                the picture through the PNG encoder the fast way
//   image/bmp                the BMP file of the picture's own rows, as a ".bmp" save writes it
//   application/x-qt-image   the picture's colours as an opaque RGB image (RgbImage), from which
//                            Qt makes the image types it writes itself, and a paste reads
// The picture is not copied: it is the owner's (the main window's clipboard bitmap) and must
// stay as it is while the data is on the clipboard; once the owner is gone, the data offers
// nothing. A type that cannot be made (a picture of no size, memory run out) is empty.
//
// The other way, PastedPicture makes the device-format picture of a Paste straight from the
// clipboard's data, the first of these it holds:
//   this program's own copy                   the copied picture, converted
//   image/png, image/bmp, image/jpeg, image/gif   the bytes through the program's own decoders
//                                             (PastedBytesPicture), nothing else beside them
//   Qt's image of this process, or the bytes of another image type Qt reads   drawn over white
// It is empty when the data holds none of these, or a picture of no size. A picture past the
// bitmap limits throws Error(kTooLargeText), before it is decoded where its header tells its
// size; bytes that cannot be read as the picture they claim to be throw Error(kPasteFailedText);
// a lack of memory throws std::bad_alloc.
#pragma once

#include "document/PastedBytes.h"
#include "raster/Bitmap.h"
#include "raster/Error.h"

#include <QMimeData>
#include <QPointer>

namespace rasto {

class PictureMimeData final : public QMimeData {
    Q_OBJECT
public:
    PictureMimeData(const Bitmap& picture, const QObject& owner);

    // The copied picture, or nothing once its owner is gone.
    const Bitmap* Picture() const { return FOwner ? &FPicture : nullptr; }

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override;

private:
    QVariant Make(const QString& type) const;

    const Bitmap& FPicture;
    QPointer<const QObject> FOwner;
};

// Whether the data holds something PastedPicture takes (it may still fail to read it).
bool HoldsPicture(const QMimeData& data);
Bitmap PastedPicture(const QMimeData& data);

} // namespace rasto
