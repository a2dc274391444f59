/*
 * Builds three fixed palettes, each on first use, and finds the palette entry nearest a colour by
 * squared RGB distance, the lower index winning ties. Match looks in a fine cell spanning 8 values
 * per channel; a cell not built yet is derived by BuildCell from the candidates of its 16-wide
 * coarse cell, itself built on first need. Cells hold offsets into two parallel lists that only
 * grow, so Match changes the matcher and later calls reuse its work.
 */
#include "Palettes.h"

#include "Numeric.h"

#include <algorithm>

namespace rasto {

const std::vector<TColor>& HalftonePalette() {
    static const std::vector<TColor> palette = [] {
        std::vector<TColor> p;
        p.reserve(256);
        for (unsigned r = 0; r < 6; ++r)
            for (unsigned g = 0; g < 6; ++g)
                for (unsigned b = 0; b < 6; ++b) p.push_back(RGB(r * 51, g * 51, b * 51));
        for (TColor c : {clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver})
            p.push_back(c);
        // Greys from 8 (255 / 33 = 7.73) to 247; black and white are already in the cube, and 216
        // + 8 + 32 makes 256 entries.
        for (int i = 1; i <= 32; ++i) {
            auto v = static_cast<unsigned>(Round(i * 255.0 / 33.0));
            p.push_back(RGB(v, v, v));
        }
        return p;
    }();
    return palette;
}

const std::vector<TColor>& SystemPalette16() {
    static const std::vector<TColor> palette = [] {
        std::vector<TColor> p;
        for (const auto& n : kNamedColors) p.push_back(n.Color);
        return p;
    }();
    return palette;
}

const std::vector<TColor>& BlackWhitePalette() {
    static const std::vector<TColor> palette{clBlack, clWhite};
    return palette;
}

// Match returns a byte, so entries past the first 256 are dropped. The tables cover the colour
// space with 16 * 16 * 16 coarse and 32 * 32 * 32 fine cells.
PaletteMatcher::PaletteMatcher(const std::vector<TColor>& palette)
    : FPalette(palette.begin(), palette.begin() + (palette.size() > 256 ? 256 : palette.size())),
      FCoarse(4096), FFine(32768) {}

PaletteMatcher::Cell PaletteMatcher::BuildCell(const int low[3], int size,
                                               const std::uint8_t* entries, unsigned count) {
    int closest[256];
    int threshold = 1 << 30;
    for (unsigned k = 0; k < count; ++k) {
        TColor p = FPalette[entries[k]];
        const int c[3] = {int(GetRValue(p)), int(GetGValue(p)), int(GetBValue(p))};
        int farthest = 0, near = 0;
        for (int a = 0; a < 3; ++a) {
            int lo = low[a], hi = low[a] + size - 1;
            int f = std::max(c[a] - lo, hi - c[a]);
            int n = c[a] < lo ? lo - c[a] : (c[a] > hi ? c[a] - hi : 0);
            farthest += f * f;
            near += n * n;
        }
        closest[k] = near;
        // Some entry lies within this distance of every colour in the cell, so one whose nearest
        // distance exceeds it can never win. In the cell 0 to 15 on each channel, black's farthest
        // is 3 * 15 * 15 = 675 and white's nearest 3 * 240 * 240 = 172800, so white is dropped.
        threshold = std::min(threshold, farthest);
    }
    std::uint16_t order[256];
    unsigned kept = 0;
    for (unsigned k = 0; k < count; ++k)
        if (closest[k] <= threshold) order[kept++] = static_cast<std::uint16_t>(k);
    // Match relies on this order to stop early. Ties compare palette indices because positions in
    // a parent's list follow distance instead.
    std::sort(order, order + kept, [&](std::uint16_t a, std::uint16_t b) {
        return closest[a] != closest[b] ? closest[a] < closest[b] : entries[a] < entries[b];
    });
    Cell cell;
    cell.Start = static_cast<std::int32_t>(FCandidates.size());
    cell.Count = static_cast<std::uint16_t>(kept);
    for (unsigned k = 0; k < kept; ++k) {
        FCandidates.push_back(entries[order[k]]);
        FCandidateDist.push_back(closest[order[k]]);
    }
    return cell;
}

std::uint8_t PaletteMatcher::Match(TColor color) {
    // The top byte is dropped, so FFFFFFFF matches as white.
    color &= 0xFFFFFF;
    if (color == FLastColor) return FLastIndex; // runs of one colour are common
    if (FPalette.empty()) return 0;
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const unsigned fine = (unsigned(r >> 3) << 10) | (unsigned(g >> 3) << 5) | unsigned(b >> 3);
    if (FFine[fine].Start < 0) {
        const unsigned coarse =
            (unsigned(r >> 4) << 8) | (unsigned(g >> 4) << 4) | unsigned(b >> 4);
        if (FCoarse[coarse].Start < 0) {
            std::uint8_t all[256];
            for (unsigned i = 0; i < FPalette.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
            const int low[3] = {(r >> 4) << 4, (g >> 4) << 4, (b >> 4) << 4};
            FCoarse[coarse] = BuildCell(low, 16, all, static_cast<unsigned>(FPalette.size()));
        }
        // Copied out because BuildCell appends to FCandidates, which may move its storage while
        // the entries are still being read.
        std::uint8_t parent[256];
        const Cell& pc = FCoarse[coarse];
        std::copy_n(FCandidates.data() + pc.Start, pc.Count, parent);
        const int low[3] = {(r >> 3) << 3, (g >> 3) << 3, (b >> 3) << 3};
        FFine[fine] = BuildCell(low, 8, parent, pc.Count);
    }
    const Cell& cell = FFine[fine];
    const std::uint8_t* cand = FCandidates.data() + cell.Start;
    const std::int32_t* bound = FCandidateDist.data() + cell.Start;
    int best = cand[0], bestDist = 1 << 30;
    for (unsigned k = 0; k < cell.Count; ++k) {
        if (bound[k] > bestDist) break; // this one and all after it are farther
        TColor p = FPalette[cand[k]];
        int dr = r - int(GetRValue(p)), dg = g - int(GetGValue(p)), db = b - int(GetBValue(p));
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist || (d == bestDist && cand[k] < best)) {
            bestDist = d;
            best = cand[k];
        }
    }
    FLastColor = color;
    FLastIndex = static_cast<std::uint8_t>(best);
    return FLastIndex;
}

} // namespace rasto
