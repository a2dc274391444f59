// The effect routines written the slow way: one pixel at a time, column by column, through colour
// reads and writes. The tests hold the row-based routines to these on pictures of every format.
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

// What the effect command of that rasto-cli name does to the picture: the routine's result in its
// place, or drawn onto it for light and dark; noise through a white device-format bitmap; the line
// commands with spacing 1 in the pen colour. Throws std::invalid_argument for any other name.
void Command(const std::string& cliName, Bitmap& picture, TColor pen, RandomGenerator& random);

} // namespace rasto::reference
