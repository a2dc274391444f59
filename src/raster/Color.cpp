/*
 * Searches the named colours comparing all 32 bits, so a nonzero top byte gives hex.
 */
#include "Color.h"

#include <cstdio>

namespace rasto {

std::string ColorToString(TColor c) {
    for (const auto& n : kNamedColors)
        if (n.Color == c) return n.Name;
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(c));
    return text;
}

} // namespace rasto
