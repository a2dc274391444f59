// The whole-picture effect routines.
//
// Every routine except Noise takes a source bitmap, never changes it, and returns a new bitmap the
// caller owns: a copy of the source (size, format, palette, padding bytes) with the effect's
// pixels, or for the two rotations a new device-format bitmap with width and height exchanged.
// The ...InPlace forms write the same pixels into the picture itself, taking no picture-sized
// memory; each checks what can fail before it writes, so a failure leaves the picture as it was.
// The rotations' second form writes into a bitmap the caller keeps, whose buffer serves again
// when it already has the result's size and format.
// Each written pixel is stored as the nearest colour the result's format holds, exactly as a
// colour written through the canvas would be, and a neighbour outside the picture reads as
// FFFFFFFF (255 in each channel). The routines work on whole rows in the bitmap's own format; the
// result is the same as visiting the pixels one by one through colour reads and writes.
//
// Progress, when given, is called once for every row done: (rows done, rows in all).
//
// Light and Dark throw Error("Scan line index out of range") on a picture with no rows; nothing
// else fails except for want of memory.
#pragma once

#include "raster/Bitmap.h"

#include <cstdint>
#include <functional>

namespace rasto {

using Progress = std::function<void(int done, int total)>;

// Every byte of the padded pixel rows one step up (Light, stopping at 255) or down (Dark,
// stopping at 0): channels of 24- and 32-bit pixels, the bytes of 15- and 16-bit words, and the
// bytes of packed palette indices alike.
Bitmap Light(const Bitmap& source, const Progress& progress = {});
Bitmap Dark(const Bitmap& source, const Progress& progress = {});
// What drawing Light(picture) or Dark(picture) back onto the picture gives: the bytes of the
// pixels stepped, the padding bytes and bits as they were.
//
// These and every other ...InPlace form but HorizontalLinesInPlace take `keep`: given it (a bitmap
// of the picture's size and format), each row is copied into it before it changes, so that `keep`
// ends as a copy of the picture as it was, made in the same pass.
void LightInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);
void DarkInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);

// (255 - R, 255 - G, 255 - B).
Bitmap Negative(const Bitmap& source, const Progress& progress = {});
// One channel set to 0.
Bitmap RemoveRed(const Bitmap& source, const Progress& progress = {});
Bitmap RemoveGreen(const Bitmap& source, const Progress& progress = {});
Bitmap RemoveBlue(const Bitmap& source, const Progress& progress = {});
void NegativeInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);
void RemoveRedInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);
void RemoveGreenInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);
void RemoveBlueInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);

// count + 1 pixels of random colour, in place; nothing when count is below 0. Each pixel takes five
// draws of the program's generator, in the order blue, green, red (each random(255)), y, x.
void Noise(Bitmap& bitmap, std::int32_t count);

// Each channel the mean of the four edge neighbours (Blur) or the eight ring neighbours (BlurMore),
// rounded half to even; the pixel itself takes no part.
Bitmap Blur(const Bitmap& source, const Progress& progress = {});
Bitmap BlurMore(const Bitmap& source, const Progress& progress = {});
enum class BlurNeighbours {
    Edge, // the four that share an edge with the pixel: Blur
    Ring, // all eight around it: BlurMore
};
void BlurInPlace(Bitmap& picture, BlurNeighbours neighbours, const Progress& progress = {},
                 Bitmap* keep = nullptr);

// Red from the pixel, green from its right neighbour, blue from its left neighbour.
Bitmap OldTV(const Bitmap& source, const Progress& progress = {});
void OldTVInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);

// Solid lines of width 1 in the colour on rows (columns) 0, spacing + 1, 2 * (spacing + 1), ...
Bitmap HorizontalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                       const Progress& progress = {});
Bitmap VerticalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                     const Progress& progress = {});
void HorizontalLinesInPlace(Bitmap& picture, std::uint8_t spacing, TColor color,
                            const Progress& progress = {});
void VerticalLinesInPlace(Bitmap& picture, std::uint8_t spacing, TColor color,
                          const Progress& progress = {}, Bitmap* keep = nullptr);

// Mirror top to bottom, left to right; same size, format and palette.
Bitmap FlipVertical(const Bitmap& source, const Progress& progress = {});
Bitmap FlipHorizontal(const Bitmap& source, const Progress& progress = {});
void FlipVerticalInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);
void FlipHorizontalInPlace(Bitmap& picture, const Progress& progress = {}, Bitmap* keep = nullptr);

// A quarter turn anticlockwise (left) or clockwise (right) into a new device-format bitmap,
// height x width.
Bitmap RotateLeft90(const Bitmap& source, const Progress& progress = {});
Bitmap RotateRight90(const Bitmap& source, const Progress& progress = {});
void RotateLeft90Into(const Bitmap& source, Bitmap& into, const Progress& progress = {});
void RotateRight90Into(const Bitmap& source, Bitmap& into, const Progress& progress = {});

// The ball tools: one shaded ball of filled discs centred on (x, y), the largest first, each disc
// covering the box from (x - n - 1, y - n - 1) to (x + n + 1, y + n + 1), the larger corner
// excluded, so that disc n spans columns x - n - 1 to x + n. Drawn through the bitmap's canvas
// (its brush and pen are changed as each routine says); anything outside the bitmap is clipped.
//
// GreyBallDarkRim: size + 1 discs, n from size down to 0, grey 255 - 255 * n / size (integer
// division): a black rim and a white centre. Leaves the pen clear. Size 0 paints nothing.
void GreyBallDarkRim(int x, int y, Bitmap& bitmap, std::uint8_t size);
// GreyBallLightRim: the same discs in grey 255 * n / size: a white rim, a black centre. Leaves the
// brush and the pen solid. Size 0 paints nothing.
void GreyBallLightRim(int x, int y, Bitmap& bitmap, std::uint8_t size);
// ColourBall: `size` read as a signed byte s; s discs, n from s - 1 down to 0, each channel
// centre + MulDiv(n, rim - centre, D) with D = max(s, 2) - 1, so the outermost disc has the rim
// colour and the innermost the centre colour. Nothing for s of 0 or less. Leaves the brush and the
// pen solid.
void ColourBall(int x, int y, Bitmap& bitmap, std::uint8_t size, TColor centre, TColor rim);

// a * b / c, computed exactly and rounded to the nearest integer, a half away from zero; c must
// not be 0.
int MulDiv(int a, int b, int c);

} // namespace rasto
