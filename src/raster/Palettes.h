// The fixed palettes of the indexed formats and nearest-colour matching against a palette.
#pragma once

#include "Color.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rasto {

// The 256-colour halftone palette of the 8-bit format:
//   indices 0 .. 215   the 6 x 6 x 6 colour cube, levels 0, 51, 102, 153, 204, 255;
//                      index = 36 * red level + 6 * green level + blue level
//   indices 216 .. 223 the named colours outside the cube: maroon, green, olive, navy, purple,
//                      teal, gray, silver
//   indices 224 .. 255 32 greys, round(i * 255 / 33) for i = 1 .. 32 (none repeats a cube grey)
// Every one of the sixteen named colours is held exactly, so a picture in a named colour keeps it.
const std::vector<TColor>& HalftonePalette();

// The 16-colour system palette of the 4-bit format: the named colours in the order black, maroon,
// green, olive, navy, purple, teal, silver, gray, red, lime, yellow, blue, fuchsia, aqua, white.
const std::vector<TColor>& SystemPalette16();

// Black and white, for the 1-bit format.
const std::vector<TColor>& BlackWhitePalette();

// Index of the palette entry nearest to a colour (squared RGB distance, lowest index on a tie).
// Keeps a small cache, so matching the pixels of a picture costs a table look-up for most.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const std::vector<TColor>& palette);
    std::uint8_t Match(TColor color);

private:
    std::vector<TColor> FPalette;
    std::array<std::uint32_t, 4096> FKeys;
    std::array<std::uint8_t, 4096> FValues;
    std::uint8_t Search(TColor color) const;
};

// 5- and 6-bit channels: the nearest level to an 8-bit value, and the 8-bit value a level reads as.
std::uint8_t To5(std::uint8_t v);
std::uint8_t To6(std::uint8_t v);
constexpr std::uint8_t From5(unsigned v) {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
constexpr std::uint8_t From6(unsigned v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

} // namespace rasto
