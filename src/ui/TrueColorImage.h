// Pictures to and from Qt images, for the clipboard and the printer.
//
// RgbImage: the picture's colours as an opaque 32-bit QImage (Format_RGB32) of the same size,
// whatever the picture's pixel format; palette pictures give their palette colours. An empty
// picture gives a null image.
//
// DeviceBitmap: a QImage of any format drawn onto a white picture of its size in the device
// format; transparent parts show the white beneath. A null image gives an empty (0 x 0) bitmap.
// Throws Error(kTooLargeText) before allocating when the size is beyond the bitmap limits.
#pragma once

#include "raster/Bitmap.h"

#include <QImage>

namespace rasto {

QImage RgbImage(const Bitmap& picture);
Bitmap DeviceBitmap(const QImage& image);

} // namespace rasto
