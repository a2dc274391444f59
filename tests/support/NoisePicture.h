// A picture as an encoder sees a photograph: smooth colours with a little noise.
#pragma once

#include "raster/Bitmap.h"

#include <random>

namespace rasto::test {

// 3000 x 2000 at 24 bits: as a PNG or a JPEG a file of a few megabytes.
inline Bitmap Noise3000x2000() {
    Bitmap picture(3000, 2000, PixelFormat::Bit24);
    std::mt19937 random(2);
    for (int y = 0; y < 2000; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < 3000 * 3; ++x)
            row[x] = static_cast<std::uint8_t>(x / 30 + y / 20 + (random() & 3));
    }
    return picture;
}

} // namespace rasto::test
