// Reads what a JPEG file says about how it was made, straight from its markers: the frame type
// and size, and the first quantisation table, so tests can tell the quality and the encoding
// without the codec under test. Also the tables libjpeg derives from a quality setting, from the
// example luminance table of the JPEG standard (Annex K) and libjpeg's published scaling rule.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rasto::test {

struct JpegMarkers {
    bool Valid = false;
    int FrameMarker = 0; // 0xC0 baseline, 0xC2 progressive
    int Width = 0, Height = 0;
    std::array<int, 64> Luminance{}; // first table, in natural (row by row) order
};

inline constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

inline JpegMarkers ReadJpegMarkers(const std::vector<std::uint8_t>& b) {
    JpegMarkers m;
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return m;
    bool table = false;
    std::size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        const int marker = b[i + 1];
        const std::size_t length = (std::size_t(b[i + 2]) << 8) | b[i + 3];
        const std::size_t body = i + 4;
        if (body + length - 2 > b.size()) return m;
        if (marker == 0xDB && !table && (b[body] >> 4) == 0) {
            for (int k = 0; k < 64; ++k)
                m.Luminance[std::size_t(kZigzag[std::size_t(k)])] = b[body + 1 + std::size_t(k)];
            table = true;
        }
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            m.FrameMarker = marker;
            m.Height = (b[body + 1] << 8) | b[body + 2];
            m.Width = (b[body + 3] << 8) | b[body + 4];
        }
        if (marker == 0xDA) break; // the scan data follow
        i = body + length - 2;
    }
    m.Valid = table && m.FrameMarker != 0;
    return m;
}

// The luminance table libjpeg writes for a quality, limited to baseline values.
inline std::array<int, 64> LuminanceTableFor(int quality) {
    static constexpr std::array<int, 64> kAnnexK = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<int, 64> t{};
    for (std::size_t i = 0; i < 64; ++i) t[i] = std::clamp((kAnnexK[i] * scale + 50) / 100, 1, 255);
    return t;
}

// The quality whose table the file carries, if any of 1 .. 100 gives exactly that table (the
// highest such: 99 and 100 differ, but some low qualities share the all-255 corners).
inline std::optional<int> QualityOf(const std::vector<std::uint8_t>& jpeg) {
    const JpegMarkers m = ReadJpegMarkers(jpeg);
    if (!m.Valid) return std::nullopt;
    for (int q = 100; q >= 1; --q)
        if (LuminanceTableFor(q) == m.Luminance) return q;
    return std::nullopt;
}

} // namespace rasto::test
