// What every codec shares: the shape of its two entries and the display facts a decoder needs.
//
//   Bitmap Decode(source, display)  the bytes of a file, or of memory, to the picture a document
//                                   opens with, read through the source (io/ByteSource.h);
//                                   throws Error with the codec's own text
//   void Encode(picture, out)       a picture to a file's bytes, handed to `out` in order; throws
//                                   Error with the codec's own text, and what was handed out
//                                   before is then no file
//
// A document opened from a JPEG, GIF or PCX file is a device-format picture drawn over white
// (DrawOverWhite); a BMP keeps its own format.
#pragma once

#include "io/ByteSource.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <functional>
#include <span>

namespace rasto {

// The screen the pictures are shown on, as the decoders need it: 256 colours or fewer get the
// quantised and dithered paths. The editor reads it from its screen once at start. Beside it, how
// a decoder reads: the largest picture it makes, and the bytes of a file it reads at a time where
// it reads one in order (the PCX, JPEG and PNG readers; bytes in memory are read where they are).
struct DisplayFacts {
    int ColorDepth = 32; // bits per pixel times planes
    PictureLimits Limits = {};
    std::size_t WindowBytes = kFileStartBytes;

    bool FewColors() const { return ColorDepth <= 8; }
};

// value x fraction / 255, both 0 .. 255, rounded to the nearest (a half cannot occur: 255 is odd).
constexpr std::uint8_t Scale255(unsigned value, unsigned fraction) {
    return static_cast<std::uint8_t>((value * fraction + 127) / 255);
}

using DecodeFunction = Bitmap (*)(const ByteSource& source, const DisplayFacts& display);
using EncodeFunction = void (*)(const Bitmap& picture, ByteSink& out);

// What a drawing promises to set of the picture it is given.
enum class Covers {
    Part,       // some pixels: the rest stays white
    EveryPixel, // every pixel: the white is not painted first
    EveryByte,  // every byte (a device row has no padding): the memory is not even cleared first
};

// A white device-format bitmap of the picture's size, checked against the limits before anything
// else is allocated (Error(kTooLargeText)), with the picture drawn on it at 0, 0 by `draw`.
// Whatever the drawing leaves untouched (a GIF's transparent pixels) stays white; what `covers`
// promises spares the passes that would only be drawn over, giving the same picture sooner.
Bitmap DrawOverWhite(int width, int height, const std::function<void(Bitmap& target)>& draw,
                     Covers covers = Covers::Part, const PictureLimits& limits = {});

} // namespace rasto
