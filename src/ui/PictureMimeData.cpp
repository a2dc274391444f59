#include "PictureMimeData.h"

#include "TrueColorImage.h"
#include "formats/PNGImage.h"
#include "io/ByteSink.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

namespace rasto {

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kBmp = QStringLiteral("image/bmp");
const QString kQtImage = QStringLiteral("application/x-qt-image");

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

} // namespace rasto
