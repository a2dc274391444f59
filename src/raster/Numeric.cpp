/*
 * Converts decimals by swapping comma and point around the locale-free charconv calls, and holds
 * the shared random generator.
 */
#include "Numeric.h"

#include <algorithm>
#include <charconv>

namespace rasto {

std::optional<double> ReadDecimal(std::string_view text) {
    std::string dotted(text);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    double value = 0;
    const char* end = dotted.data() + dotted.size();
    const auto [stop, error] = std::from_chars(dotted.data(), end, value);
    // Trailing characters fail too: "1,5x" stops at the x and gives nothing.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string DecimalText(double value) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    // A value too long for the 32 characters gives an empty text.
    std::string result(text, error == std::errc() ? end : text);
    std::replace(result.begin(), result.end(), '.', ',');
    return result;
}

RandomGenerator& ProgramRandom() {
    static RandomGenerator generator;
    return generator;
}

} // namespace rasto
