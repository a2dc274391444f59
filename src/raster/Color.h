// Colours as the whole program passes them: a 32-bit value with red in the lowest byte,
// green in the next and blue in the third. The top byte is 0 for every real colour;
// FFFFFFFF is what a read outside a bitmap gives.
#pragma once

#include <cstdint>
#include <string>

namespace rasto {

using TColor = std::uint32_t;

constexpr TColor RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr unsigned GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr unsigned GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clMaroon = RGB(128, 0, 0);
constexpr TColor clGreen = RGB(0, 128, 0);
constexpr TColor clOlive = RGB(128, 128, 0);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clPurple = RGB(128, 0, 128);
constexpr TColor clTeal = RGB(0, 128, 128);
constexpr TColor clGray = RGB(128, 128, 128);
constexpr TColor clSilver = RGB(192, 192, 192);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clLime = RGB(0, 255, 0);
constexpr TColor clYellow = RGB(255, 255, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clFuchsia = RGB(255, 0, 255);
constexpr TColor clAqua = RGB(0, 255, 255);
constexpr TColor clWhite = RGB(255, 255, 255);

struct NamedColor {
    const char* Name;
    TColor Color;
};

// The sixteen named colours in the order of the 16-colour system palette.
inline constexpr NamedColor kNamedColors[16] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon},   {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy},   {"clPurple", clPurple},   {"clTeal", clTeal},   {"clSilver", clSilver},
    {"clGray", clGray},   {"clRed", clRed},         {"clLime", clLime},   {"clYellow", clYellow},
    {"clBlue", clBlue},   {"clFuchsia", clFuchsia}, {"clAqua", clAqua},   {"clWhite", clWhite},
};

// "clRed" for a named colour, otherwise "$" and the value as 8 upper-case hex digits.
std::string ColorToString(TColor c);

} // namespace rasto
