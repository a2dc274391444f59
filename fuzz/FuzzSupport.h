// What the fuzz targets share.
#pragma once

#include "raster/Bitmap.h"

#include <cstdint>
#include <cstdlib>

namespace rasto::fuzz {

// Reads every pixel of a decoded picture, so a picture whose rows are shorter than its size
// claims shows up under the address sanitizer.
inline void TouchEveryPixel(const Bitmap& picture) {
    std::uint32_t sum = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) sum += picture.Pixel(x, y);
    volatile std::uint32_t keep = sum;
    (void)keep;
}

// Stops the run unless two pictures have the same size and colour at every pixel, whatever
// their formats.
inline void AbortUnlessSameColours(const Bitmap& a, const Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) std::abort();
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) std::abort();
}

} // namespace rasto::fuzz
