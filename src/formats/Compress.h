// TCompress: writes a bitmap as a JPEG file with the settings held in its properties, the way the
// JPEG optimizer makes its trial files. Only quality, grey-scale and progressive encoding shape the
// file; pixel format, performance and scale would only matter to a later decoding.
//
// Every property starts at its first value, CompressionQuality at 0 (below its range, and not its
// declared default of 50): an owner sets the quality before use. libjpeg treats 0 as 1.
#pragma once

#include "JPEGImage.h"
#include "document/SafeSave.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rasto {

class TCompress {
public:
    static constexpr int kDefaultCompressionQuality = 50; // the declared default, never applied

    TJPEGPixelFormat PixelFormat = TJPEGPixelFormat::jf24Bit;
    TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
    bool Grayscale = false;
    bool Progressive = false;
    TJPEGScale Scale = TJPEGScale::jsFullSize;
    int CompressionQuality = 0;

    // The bytes CompressToFile writes. Throws Error("JPEG error #N").
    std::vector<std::uint8_t> CompressToStream(const Bitmap& bitmap) const;
    // Creates or replaces the file, which changes only once the whole file is written. Throws
    // Error on a JPEG or file error.
    void CompressToFile(const Bitmap& bitmap, const std::string& fileName,
                        Durability durability = Durability::Flushed) const;
};

} // namespace rasto
