// The effect routines written the slow way, straight from their pixel rules: one pixel at a time,
// column by column, through colour reads and writes. The tests hold the row-based routines to
// these on pictures of every format.
#pragma once

#include "raster/Bitmap.h"
#include "raster/Numeric.h"

#include <cstdint>
#include <string>

namespace rasto::reference {

Bitmap Light(const Bitmap& source);
Bitmap Dark(const Bitmap& source);
Bitmap Negative(const Bitmap& source);
Bitmap RemoveRed(const Bitmap& source);
Bitmap RemoveGreen(const Bitmap& source);
Bitmap RemoveBlue(const Bitmap& source);
void Noise(Bitmap& bitmap, std::int32_t count, RandomGenerator& random);
Bitmap Blur(const Bitmap& source);
Bitmap BlurMore(const Bitmap& source);
Bitmap OldTV(const Bitmap& source);
Bitmap HorizontalLines(const Bitmap& source, std::uint8_t spacing, TColor color);
Bitmap VerticalLines(const Bitmap& source, std::uint8_t spacing, TColor color);
Bitmap FlipVertical(const Bitmap& source);
Bitmap FlipHorizontal(const Bitmap& source);
Bitmap RotateLeft90(const Bitmap& source);
Bitmap RotateRight90(const Bitmap& source);

// The canvas's drawing of one bitmap onto another at (0, 0).
void Draw(Bitmap& target, const Bitmap& source);

// What the command does to the picture with the routine of that name (the noise command through a
// white device-format bitmap; the line commands with spacing 1 and the pen colour).
void Command(const std::string& routine, Bitmap& picture, TColor pen, RandomGenerator& random);

} // namespace rasto::reference
