// One trial of the JPEG optimizer, made in memory.
//
// RunJPEGTrial compresses the picture with the component's settings into memory and decodes those
// bytes as an opened JPEG is decoded for the screen (TJPEGImage for `display`: quantised on a
// screen of few colours), at the picture's own size, for the "after" picture. No file is read or
// written. The "before" size is that of the BMP file the picture saves as, worked out from its
// size, format and palette. The JPEG's bytes are those a save writes, so a save of them gives the
// file the trial measured. Throws Error: the compressor's "JPEG error #N", or
// Error(kTrialTooLargeText) when memory runs out on the way.
#pragma once

#include "formats/Codec.h"
#include "formats/Compress.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <vector>

namespace rasto {

inline constexpr const char* kTrialTooLargeText = "Obrazek jest zbyt duży.";

struct JPEGTrialResult {
    std::vector<std::uint8_t> Jpeg; // the JPEG file's bytes
    Bitmap Preview;                 // the JPEG decoded, at the picture's size
    std::uint64_t BmpSize = 0;      // bytes of the picture's BMP file
    std::uint64_t JpgSize = 0;      // bytes of the JPEG file
};

// The size in bytes of the file Bitmap::SaveToStream writes for `picture`.
std::uint64_t BmpFileSize(const Bitmap& picture);

JPEGTrialResult RunJPEGTrial(const Bitmap& picture, const TCompress& comp,
                             const DisplayFacts& display = {});

} // namespace rasto
