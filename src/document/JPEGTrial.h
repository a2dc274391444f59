// One trial of the JPEG optimizer, and the small copies of pictures that its dialog shows.
//
// RunJPEGTrial compresses the picture with the component's settings into the JPEG scratch file
// (created or replaced, only ever by a complete file), reads that file back and decodes it for
// display, then writes the picture as BMP into the BMP scratch file, and measures both files as
// they lie on disk. The JPEG's bytes come back exactly as the file holds them, so a later save of
// them gives the same file. Throws Error: the compressor's "JPEG error #N", or a file error.
//
// The display copies never exceed the box they are shown in: a picture that fits is shown at its
// own size, a larger one is shrunk to fit with its proportions kept (each displayed pixel the
// average of the pixels it covers). A large JPEG is decoded for display at 1/2, 1/4 or 1/8 of its
// size, whichever is the smallest still at least as large as the copy to be shown.
#pragma once

#include "formats/Codec.h"
#include "formats/Compress.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rasto {

struct DisplaySize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The size at which a width x height picture is shown in a box of boxWidth x boxHeight: its own
// when it fits, else shrunk to fit (rounded, at least 1 x 1).
DisplaySize FitSize(int width, int height, int boxWidth, int boxHeight);

// The picture at the given size in 24 bits per pixel, each pixel the average of the pixels it
// covers (at least one). An empty picture or size gives an empty picture.
Bitmap DisplayCopy(const Bitmap& picture, DisplaySize size);

struct JPEGTrialResult {
    std::vector<std::uint8_t> Jpeg; // the JPEG file's bytes
    Bitmap Preview;                 // the JPEG decoded, at FitSize in the box
    std::uint64_t BmpSize = 0;      // bytes of the BMP file
    std::uint64_t JpgSize = 0;      // bytes of the JPEG file
};

// The preview decodes for `display`, as an opened JPEG does: quantised on a screen of few colours.
JPEGTrialResult RunJPEGTrial(const Bitmap& picture, const TCompress& comp,
                             const std::string& jpgPath, const std::string& bmpPath, int boxWidth,
                             int boxHeight, const DisplayFacts& display = {});

} // namespace rasto
