/*
 * Builds a one-colour picture of a chosen type and words its memory estimate.
 */
#include "NewImage.h"

#include "raster/Error.h"
#include "raster/Numeric.h"

namespace rasto {

Bitmap MakeNewPicture(int width, int height, int typeIndex, TColor background) {
    if (typeIndex < 0 || typeIndex >= 5) throw Error("Invalid picture type");
    Bitmap work(width, height);
    FillBitmap(work, background);
    work.SetPixelFormat(kPictureTypes[typeIndex].Format);
    return work;
}

std::string MemoryEstimateText(int width, int height, int bits) {
    // Widened before multiplying: 10000 x 10000 x 24 would overflow int.
    double kb = static_cast<double>(static_cast<long long>(width) * bits * height) / 8.0 / 1024.0;
    std::string digits = std::to_string(Round(kb * 10.0));
    // Keeps a digit before the point: 8 tenths become "08", then "0.8 KB".
    if (digits.size() < 2) digits.insert(0, 1, '0');
    digits.insert(digits.size() - 1, 1, '.');
    return digits + " KB";
}

} // namespace rasto
