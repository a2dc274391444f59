// One trial of the JPEG optimizer, made in memory.
//
// RunJPEGTrial compresses the picture with the component's settings into memory and keeps those
// bytes loaded as an opened JPEG is loaded for the screen (TJPEGImage for `display`: quantised on
// a screen of few colours). Of the "after" picture it decodes only the band that holds `view`,
// the part of the picture in view; CoverPart decodes another band when another part comes into
// view. No file is read or written. The "before" size is that of the BMP file the picture saves
// as, worked out from its size, format and palette. The JPEG's bytes are those a save writes, so a
// save of them gives the file the trial measured. Throws Error: the compressor's "JPEG error #N",
// or Error(kTooLargeText) when memory runs out on the way.
//
// A band reaches kTrialBandMargin pixels beyond the part it was decoded for on every side (within
// the picture), so a scroll of less than that decodes nothing. Quantised output has one band, the
// whole picture: its dithering runs from the top of the picture, so any band of it costs a whole
// decoding (see TJPEGImage::DecodeBand), and its 8-bit pixels are a third of the 24-bit ones.
#pragma once

#include "formats/Codec.h"
#include "formats/Compress.h"
#include "formats/JPEGImage.h"
#include "raster/Bitmap.h"
#include "raster/Error.h"

#include <cstdint>
#include <vector>

namespace rasto {

inline constexpr int kTrialBandMargin = 256;

struct JPEGTrialResult {
    TJPEGImage Jpeg;           // the JPEG file (Jpeg.Data(): its bytes), loaded for the screen
    Bitmap Preview;            // a band of the JPEG decoded, in the decoder's format
    Point PreviewOrigin;       // where the band's top-left pixel lies in the picture
    std::uint64_t BmpSize = 0; // bytes of the picture's BMP file
    std::uint64_t JpgSize = 0; // bytes of the JPEG file
};

// The size in bytes of the file Bitmap::SaveToStream writes for `picture`.
std::uint64_t BmpFileSize(const Bitmap& picture);

// `view` and the parts below: columns Left .. Right - 1 of rows Top .. Bottom - 1, cut to the
// picture; an empty part decodes nothing.
JPEGTrialResult RunJPEGTrial(const Bitmap& picture, const TCompress& comp,
                             const DisplayFacts& display = {}, const Rect& view = {});

// Whether the trial's band holds `part` (cut to the picture; an empty part is always held).
bool BandHolds(const JPEGTrialResult& trial, const Rect& part);

// Makes the trial's band hold `part`: the band held when it does, else the band around `part`
// decoded anew, the old one let go first (the band is then empty when the decoding fails). Throws
// as RunJPEGTrial.
void CoverPart(JPEGTrialResult& trial, const Rect& part);

} // namespace rasto
