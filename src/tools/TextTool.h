// The text tool: one line of text made into a picture of its own (the preview), which a click
// then puts on the document.
//
// Letters come from a TextRenderer, the font system of the editor (tests give a stub). The
// preview is a device-format bitmap of text width + 10 by text height + 10, a margin of 5 on
// every side, built in this order:
//   1. the text is measured in the chosen font;
//   2. the bitmap is made, all of it flood-filled from (0, 0) with the background colour;
//   3. with a shadow: the text's box at (5 + X, 5 + Y) is painted in the background colour and
//      the letters written there in the shadow colour (offsets of any size; what falls outside
//      is cut off, the bitmap does not grow);
//   4. the letters at (5, 5) in the text colour, over a box painted in the background colour
//      unless there is a shadow, which the box would hide.
// A transparent preview is drawn leaving out every pixel of exactly its bottom-left colour.
//
// Failures throw Error and make no preview: a text whose preview would pass the bitmap limits
// (kTooLargeText), and with a shadow an offset text that holds no integer
// (InvalidIntegerText). Without a shadow the offset texts are not read.
#pragma once

#include "raster/Bitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rasto {

struct TextFont {
    std::string Name = "Arial";
    int Size = 10; // points at 96 pixels an inch; 0 is the font system's default height
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct TextExtent {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
};

// What the text tool needs of a font system. Texts are UTF-8.
class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // Width (the advance of the whole line) and height (ascent + descent) in pixels. A text too
    // wide to measure exactly may give any width above kMaxImageSide.
    virtual TextExtent Measure(const TextFont& font, std::string_view text) = 0;
    // The letters alone, their box's top-left corner at (x, y), in `color`, blended into a
    // device-format `target`; nothing else is painted.
    virtual void Write(Bitmap& target, int x, int y, const TextFont& font, std::string_view text,
                       TColor color) = 0;
};

struct TextOptions {
    std::string Text = "Przykładowy Tekst";
    TextFont Font;
    TColor TextColor = clBlack;
    TColor Background = clWhite;
    bool Shadow = false;
    std::string ShadowX = "2";
    std::string ShadowY = "2";
    TColor ShadowColor = clGray;
    bool Transparent = false;
};

struct TextPreview {
    Bitmap Picture;
    bool Transparent = false;
};

// A whole decimal number of 32 bits, an optional sign and digits only; nothing otherwise.
std::optional<int> ParseInteger(std::string_view text);
// "'abc' is not a valid integer value".
std::string InvalidIntegerText(std::string_view text);

TextPreview BuildTextPreview(const TextOptions& options, TextRenderer& renderer);

// The preview onto any bitmap with its top-left corner at (x, y), transparently when its flag
// says so; clipped to the target, each pixel the nearest colour of the target's format.
void DrawTextPreview(Bitmap& target, int x, int y, const TextPreview& preview);

} // namespace rasto
