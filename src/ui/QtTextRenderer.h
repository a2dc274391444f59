// The text tool's letters, drawn by Qt straight into our device-format bitmaps.
//
// Sizes are points at 96 pixels an inch, rounded to whole pixels as the canvas's font does
// (10 points are 13 pixels); 0 takes the application font's own height, a negative size its
// magnitude. Letters are smoothed in grey levels only, so a picture does not depend on the
// screen's sub-pixel order.
#pragma once

#include "tools/TextTool.h"

#include <QFont>

namespace rasto {

class QtTextRenderer final : public TextRenderer {
public:
    TextExtent Measure(const TextFont& font, std::string_view text) override;
    // `target` must be in the device format (std::invalid_argument otherwise).
    void Write(Bitmap& target, int x, int y, const TextFont& font, std::string_view text,
               TColor color) override;
};

QFont ToQFont(const TextFont& font);

// "Arial", "Times New Roman" and "Courier New" are rarely installed on free systems; where the
// metric-compatible Liberation families are, Qt's font substitution resolves the names to them,
// so texts keep the widths they were laid out for. Safe to call more than once.
void UseMetricCompatibleFonts();

} // namespace rasto
