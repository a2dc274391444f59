/*
 * Computes the colour chart from a formula and reads colours back from it. PaletteColor turns the
 * row into a hue through PureHue and the column into a shade, MakePalettePicture stores the
 * results row by row, and PalettePicture converts that bitmap once, on its first call.
 * PaletteColorAt reads the shared image, so it returns the picture's own pixels.
 */
#include "PalettePicture.h"

#include "raster/Numeric.h"

#include <algorithm>
#include <cmath>

namespace rasto {

namespace {

constexpr int kSaturatedColumn = 31;
constexpr double kLastHue = 336.0;

// The fully saturated colour of a hue in degrees, channels 0 .. 1.
void PureHue(double hue, double rgb[3]) {
    // The hue must not be negative, or the sector could fall before the table. Hue 336 gives h =
    // 5.6, so sector 5 and fall 0.4: full red, no green, 0.4 blue.
    double h = std::fmod(hue, 360.0) / 60.0;
    int sector = static_cast<int>(h);
    double f = h - sector;
    double rise = f, fall = 1.0 - f;
    const double table[6][3] = {{1, rise, 0}, {fall, 1, 0}, {0, 1, rise},
                                {0, fall, 1}, {rise, 0, 1}, {1, 0, fall}};
    for (int i = 0; i < 3; ++i) rgb[i] = table[sector][i];
}

} // namespace

TColor PaletteColor(int x, int y) {
    double rgb[3];
    PureHue(y * kLastHue / (kPaletteHeight - 1), rgb);
    unsigned out[3];
    for (int i = 0; i < 3; ++i) {
        double v;
        // Both branches give the pure hue at column 31. In row 0, column 46, green is 0 + 1 x 15 /
        // 30 = 0.5, and 127.5 rounds to 128.
        if (x <= kSaturatedColumn)
            v = rgb[i] * x / kSaturatedColumn;
        else
            v = rgb[i] +
                (1.0 - rgb[i]) * (x - kSaturatedColumn) / (kPaletteWidth - 1 - kSaturatedColumn);
        out[i] = static_cast<unsigned>(Round(v * 255.0));
    }
    return RGB(out[0], out[1], out[2]);
}

Bitmap MakePalettePicture() {
    Bitmap bmp(kPaletteWidth, kPaletteHeight, PixelFormat::Bit24);
    TColor row[kPaletteWidth];
    for (int y = 0; y < kPaletteHeight; ++y) {
        for (int x = 0; x < kPaletteWidth; ++x) row[x] = PaletteColor(x, y);
        bmp.WriteRow(y, row);
    }
    return bmp;
}

const QImage& PalettePicture() {
    static const QImage picture = [] {
        // The QImage made below only borrows bmp's bytes, and bmp dies with this lambda;
        // converting to another format gives the result its own pixels.
        Bitmap bmp = MakePalettePicture();
        // The 24-bit rows are blue, green, red, as BGR888 reads them; copy() detaches the
        // image from the bitmap's bytes.
        return QImage(bmp.Bits(), bmp.Width(), bmp.Height(), qsizetype(bmp.RowStride()),
                      QImage::Format_BGR888)
            .convertToFormat(QImage::Format_RGB888);
    }();
    return picture;
}

TColor PaletteColorAt(QPoint pos) {
    int x = std::clamp(pos.x(), 0, kPaletteWidth - 1);
    int y = std::clamp(pos.y(), 0, kPaletteHeight - 1);
    QRgb c = PalettePicture().pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

} // namespace rasto
