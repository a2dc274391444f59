/*
 * Copies pixels a row at a time between the program's bitmap and QImage. Both directions work on
 * Format_RGB32, whose rows can be addressed as arrays of QRgb. QImage signals a failed allocation
 * by being null instead of throwing, so the allocations here are followed by a null test that
 * turns it into an Error.
 */
#include "TrueColorImage.h"

#include "QtColor.h"
#include "raster/Error.h"

#include <QPainter>
#include <vector>

namespace rasto {

QImage RgbImage(const Bitmap& picture) {
    if (picture.Empty()) return {};
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    if (image.isNull()) throw Error(kOutOfMemoryText);
    std::vector<TColor> row(static_cast<std::size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, row.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.Width(); ++x) out[x] = ToQRgb(row[static_cast<std::size_t>(x)]);
    }
    return image;
}

Bitmap DeviceBitmap(const QImage& image) {
    if (image.isNull()) return {};
    if (!FitsImageLimits(image.width(), image.height(), BitsPerPixel(PixelFormat::Device)))
        throw Error(kTooLargeText);
    QImage rgb;
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB32);
        if (rgb.isNull()) throw Error(kOutOfMemoryText);
        // A new QImage holds undefined memory, so the white must be laid down before the painter
        // blends the image over it.
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    } else {
        // No copy when the image is already 32-bit RGB.
        rgb = image.convertToFormat(QImage::Format_RGB32);
        if (rgb.isNull()) throw Error(kOutOfMemoryText);
    }
    Bitmap picture(rgb.width(), rgb.height(), PixelFormat::Device);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* out = picture.ScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, out += 4) {
            // Device rows store blue, green, red and a zero byte: qRgb(12, 34, 56) becomes 56, 34,
            // 12, 0.
            out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[2] = static_cast<std::uint8_t>(qRed(in[x]));
            out[3] = 0;
        }
    }
    return picture;
}

} // namespace rasto
