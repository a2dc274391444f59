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
// The colour cube is cut into cells, each built when first needed, that keep only the entries
// that can be nearest to some colour inside them: those whose distance to the cell is no more than
// the smallest farthest-corner distance of any entry. Cells of 16 levels a side are built from the
// whole palette, cells of 8 from the candidates of the 16-cell around them (a smaller box can only
// have fewer). Each cell keeps its entries sorted by their distance to the cell, so a search stops
// at the first entry that cannot be nearer than the best so far: a few entries are looked at
// instead of the whole palette, with exactly the same answer.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const std::vector<TColor>& palette);
    std::uint8_t Match(TColor color);

private:
    struct Cell {
        std::int32_t Start = -1; // into FCandidates; -1 until built
        std::uint16_t Count = 0;
    };
    std::vector<TColor> FPalette;
    std::vector<Cell> FCoarse; // 16 x 16 x 16
    std::vector<Cell> FFine;   // 32 x 32 x 32
    std::vector<std::uint8_t> FCandidates;
    std::vector<std::int32_t> FCandidateDist; // each candidate's distance to its cell
    TColor FLastColor = 0xFFFFFFFFu;
    std::uint8_t FLastIndex = 0;

    Cell BuildCell(const int low[3], int size, const std::uint8_t* entries, unsigned count);
};

// 5- and 6-bit channels: the 8-bit value a level reads as (high bits repeated into the low ones),
// and the nearest level to an 8-bit value.
constexpr std::uint8_t From5(unsigned v) {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
constexpr std::uint8_t From6(unsigned v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

namespace detail {
template <int Bits> constexpr std::array<std::uint8_t, 256> NearestLevels() {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int best = 0, bestDist = 1 << 30;
        for (unsigned l = 0; l < (1u << Bits); ++l) {
            int e = Bits == 5 ? From5(l) : From6(l);
            int d = e > v ? e - v : v - e;
            if (d < bestDist) {
                bestDist = d;
                best = static_cast<int>(l);
            }
        }
        t[v] = static_cast<std::uint8_t>(best);
    }
    return t;
}
inline constexpr auto kTo5 = NearestLevels<5>();
inline constexpr auto kTo6 = NearestLevels<6>();
} // namespace detail

inline std::uint8_t To5(std::uint8_t v) {
    return detail::kTo5[v];
}
inline std::uint8_t To6(std::uint8_t v) {
    return detail::kTo6[v];
}

} // namespace rasto
