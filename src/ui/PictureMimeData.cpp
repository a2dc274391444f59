#include "PictureMimeData.h"

#include "TrueColorImage.h"
#include "formats/PNGImage.h"
#include "io/ByteSink.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <string_view>

namespace rasto {

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kBmp = QStringLiteral("image/bmp");
const QString kQtImage = QStringLiteral("application/x-qt-image");

QString TypeName(std::string_view type) {
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()));
}

// The first image type of the data that Qt's readers take, its size checked before it is read.
Bitmap ReadByQt(const QMimeData& data) {
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& type : data.formats()) {
        if (!type.startsWith(QLatin1String("image/")) || !readable.contains(type.toLatin1()))
            continue;
        QByteArray bytes = data.data(type);
        if (bytes.isEmpty()) continue;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid() &&
            !FitsImageLimits(size.width(), size.height(), BitsPerPixel(PixelFormat::Device)))
            throw Error(kTooLargeText);
        const QImage image = reader.read();
        if (image.isNull()) throw Error(kPasteFailedText);
        return DeviceBitmap(image);
    }
    return {};
}

// A sink that appends to a byte array.
class ByteArraySink final : public ByteSink {
public:
    explicit ByteArraySink(QByteArray& bytes) : FBytes(bytes) {}
    void Write(const std::uint8_t* data, std::size_t size) override {
        FBytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }

private:
    QByteArray& FBytes;
};

} // namespace

PictureMimeData::PictureMimeData(const Bitmap& picture, const QObject& owner)
    : FPicture(picture), FOwner(&owner) {}

QStringList PictureMimeData::formats() const {
    if (!FOwner) return {};
    return {kPng, kBmp, kQtImage};
}

bool PictureMimeData::hasFormat(const QString& type) const {
    return formats().contains(type);
}

QVariant PictureMimeData::retrieveData(const QString& type, QMetaType) const {
    if (!FOwner || FPicture.Empty()) return {};
    // Qt asks from its event loop, where no exception may pass.
    try {
        return Make(type);
    } catch (...) {
        return {};
    }
}

QVariant PictureMimeData::Make(const QString& type) const {
    if (type == kQtImage) return RgbImage(FPicture);
    if (type != kPng && type != kBmp) return {};
    QByteArray bytes;
    ByteArraySink sink(bytes);
    if (type == kBmp) {
        // Headers and palette of at most 1 KiB and some, then the rows as the picture holds them.
        bytes.reserve(static_cast<qsizetype>(FPicture.ByteSize() + 2048));
        FPicture.SaveToStream(sink);
    } else {
        EncodePng(FPicture, sink, PngEffort::Fast);
    }
    return bytes;
}

bool HoldsPicture(const QMimeData& data) {
    for (const std::string_view type : PastedBytesTypes())
        if (data.hasFormat(TypeName(type))) return true;
    return data.hasImage();
}

Bitmap PastedPicture(const QMimeData& data) {
    if (const auto* own = qobject_cast<const PictureMimeData*>(&data)) {
        Bitmap picture;
        const Bitmap* copied = own->Picture();
        if (!copied) return picture;
        copied->ConvertInto(PixelFormat::Device, picture);
        // A 32-bit layout's fourth byte is copied as it stands; the device format leaves it 0.
        if (copied->BitsPerPixel() == 32)
            for (std::size_t i = 3; i < picture.ByteSize(); i += 4) picture.Bits()[i] = 0;
        return picture;
    }
    for (const std::string_view type : PastedBytesTypes()) {
        if (!data.hasFormat(TypeName(type))) continue;
        const QByteArray bytes = data.data(TypeName(type));
        if (bytes.isEmpty()) continue;
        return PastedBytesPicture(type, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())});
    }
    // Qt's own image is there only in this process; another program's other types are bytes.
    if (data.formats().contains(kQtImage))
        return DeviceBitmap(qvariant_cast<QImage>(data.imageData()));
    return ReadByQt(data);
}

} // namespace rasto
