#include "Palettes.h"

#include "Numeric.h"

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

PaletteMatcher::PaletteMatcher(const std::vector<TColor>& palette)
    : FPalette(palette.begin(), palette.begin() + (palette.size() > 256 ? 256 : palette.size())) {
    FKeys.fill(0xFFFFFFFFu); // no real colour has a top byte
}

std::uint8_t PaletteMatcher::Search(TColor color) const {
    int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    int best = 0;
    int bestDist = 1 << 30;
    for (std::size_t i = 0; i < FPalette.size(); ++i) {
        TColor p = FPalette[i];
        int dr = r - int(GetRValue(p)), dg = g - int(GetGValue(p)), db = b - int(GetBValue(p));
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint8_t PaletteMatcher::Match(TColor color) {
    color &= 0xFFFFFF;
    std::uint32_t h = (color * 2654435761u) >> 20;
    if (FKeys[h] != color) {
        FKeys[h] = color;
        FValues[h] = Search(color);
    }
    return FValues[h];
}

namespace {

template <int Bits> std::array<std::uint8_t, 256> NearestLevels() {
    std::array<std::uint8_t, 256> t{};
    constexpr unsigned levels = 1u << Bits;
    for (int v = 0; v < 256; ++v) {
        int best = 0, bestDist = 1 << 30;
        for (unsigned l = 0; l < levels; ++l) {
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

} // namespace

std::uint8_t To5(std::uint8_t v) {
    static const auto table = NearestLevels<5>();
    return table[v];
}

std::uint8_t To6(std::uint8_t v) {
    static const auto table = NearestLevels<6>();
    return table[v];
}

} // namespace rasto
