// The clipboard's copy of a picture, offered to other programs and to Qt, each type made from
// the picture only when one of them asks for it, and made anew at each request:
//   image/png                the picture through the PNG encoder the fast way
//   image/bmp                the BMP file of the picture's own rows, as a ".bmp" save writes it
//   application/x-qt-image   the picture's colours as an opaque RGB image (RgbImage), from which
//                            Qt makes the image types it writes itself, and a paste reads
// The picture is not copied: it is the owner's (the main window's clipboard bitmap) and must
// stay as it is while the data is on the clipboard; once the owner is gone, the data offers
// nothing. A type that cannot be made (a picture of no size, memory run out) is empty.
#pragma once

#include "raster/Bitmap.h"

#include <QMimeData>
#include <QPointer>

namespace rasto {

class PictureMimeData final : public QMimeData {
    Q_OBJECT
public:
    PictureMimeData(const Bitmap& picture, const QObject& owner);

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override;

private:
    QVariant Make(const QString& type) const;

    const Bitmap& FPicture;
    QPointer<const QObject> FOwner;
};

} // namespace rasto
