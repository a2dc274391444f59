// The program's colours (red in the lowest byte) as Qt's, and back.
#pragma once

#include "raster/Color.h"

#include <QColor>
#include <QRgb>

namespace rasto {

inline QRgb ToQRgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline QColor ToQColor(TColor c) {
    return QColor(ToQRgb(c));
}

inline TColor FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace rasto
