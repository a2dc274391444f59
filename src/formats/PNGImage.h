// PNG pictures through libspng: the open of a ".png" as a document, and the save.
//
// DecodePng opens every kind of PNG (grey of 1, 2, 4, 8 and 16 bits, palette of 1 to 8 bits, RGB
// of 8 and 16, grey and RGB with alpha, Adam7 interlaced, tRNS) into the device format drawn over
// white, on every screen alike (no dithering for few colours), as a GIF's transparent pixels are
// drawn: each channel of a pixel of alpha a becomes
//     c x a / 255 + (255 - a)      rounded to the nearest (a half cannot occur),
// so an alpha of 0 leaves white and one of 255 the colour. A 16-bit sample, alpha too, first
// becomes 8 bits by rounding, (v + 128) / 257. Of the ancillary chunks only tRNS reaches libspng;
// the others (gamma, colour profiles, background, text) are passed over unread, so none of them
// can cost memory or fail a file. The file is read through the source a window at a time
// (display.WindowBytes), and every row (each row of an interlaced pass) goes from libspng's row
// straight into the picture; beside the picture there is only that row. A picture past
// display.Limits throws Error(kTooLargeText) before anything of its size is allocated.
//
// Damage: a file whose data end early (anywhere after its IHDR chunk's data) opens with the rows,
// or the rows of interlaced passes, decoded whole before the end, the rest white. Anything else
// libspng refuses (a bad signature or header, a CRC mismatch of a critical chunk, corrupt zlib
// data, an unknown critical chunk, too little image data before IEND) throws Error("PNG error #N")
// with libspng's error number.
//
// EncodePng: 1, 4 and 8-bit pictures as palette PNGs of that depth, their rows as they stand and
// the picture's palette as PLTE, padded with black to 2^bits entries (an index past a palette
// reads black); 15, 16, 24, 32-bit and device pictures as 8-bit RGB, a row at a time converted
// from the picture (15 and 16 bits widened as the picture's colours read). A saved file gets
// zlib's level 6 and, for each RGB row, the filter libspng finds best of all five; the fast way
// (the clipboard's) zlib's level 1 and the Sub filter on every RGB row, several times quicker and
// a few per cent larger (palette rows are left unfiltered either way, as libspng does). A
// picture of width or height 0 throws Error(kPngEmptyText) before anything is handed out.
#pragma once

#include "Codec.h"
#include "io/ByteSink.h"
#include "raster/Bitmap.h"

#include <cstddef>

namespace rasto {

inline constexpr const char* kPngEmptyText = "PNG image has no pixels";
enum class PngEffort { File, Fast };

// A ".png" file as a document opens it. Throws Error("PNG error #N") or Error(kTooLargeText).
Bitmap DecodePng(const ByteSource& source, const DisplayFacts& display);
// A ".png" file as Save writes it: PngEffort::File.
void EncodePng(const Bitmap& picture, ByteSink& out);
void EncodePng(const Bitmap& picture, ByteSink& out, PngEffort effort);

} // namespace rasto
