// TCompress: writes a bitmap as a JPEG file with the settings held in its properties, the way the
// JPEG optimizer makes its trial files. Only quality, grey-scale and progressive encoding shape the
// file; pixel format, performance and scale would only matter to a later decoding.
//
// Every property starts at its first value, CompressionQuality at 0 (below its range, and not the
// default of 50 that a stored form would leave out): an owner sets the quality before use.
// libjpeg treats 0 as 1. Writing the bytes to a file is left to the save commands.
#pragma once

#include "JPEGImage.h"

#include <cstdint>
#include <vector>

namespace rasto {

class TCompress {
public:
    static constexpr int kDefaultCompressionQuality = 50; // a stored form's default, never applied

    TJPEGPixelFormat PixelFormat = TJPEGPixelFormat::jf24Bit;
    TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
    bool Grayscale = false;
    bool Progressive = false;
    TJPEGScale Scale = TJPEGScale::jsFullSize;
    int CompressionQuality = 0;

    // The JPEG file of the bitmap with these settings. Throws Error("JPEG error #N").
    std::vector<std::uint8_t> CompressToStream(const Bitmap& bitmap) const;
};

} // namespace rasto
