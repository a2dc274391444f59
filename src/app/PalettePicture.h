// The palette picture of the main window: 62 x 115 pixels, 24 bits, one hue a row.
//
// Row y holds the hue y x 336 / 114 degrees (red at the top, about 2.95 degrees a row, a pinkish
// red at the bottom). Along a row the colour runs from black at column 0 through the fully
// saturated hue at column 31 to white at column 61; channels are rounded half to even.
// PaletteColor(x, y) is that rule; the picture holds exactly its values.
#pragma once

#include "raster/Bitmap.h"

#include <QImage>
#include <QPoint>

namespace rasto {

inline constexpr int kPaletteWidth = 62;
inline constexpr int kPaletteHeight = 115;

// The rule's colour at column x, row y (both inside the picture).
TColor PaletteColor(int x, int y);
// The whole picture in the 24-bit format.
Bitmap MakePalettePicture();
// The same pixels as a QImage (RGB888), built once and shared.
const QImage& PalettePicture();
// The colour under the mouse at `pos` of the palette control, which shows the picture unscaled
// at its corner. A position outside (a drag with a pressed button) reads the nearest edge pixel.
TColor PaletteColorAt(QPoint pos);

} // namespace rasto
