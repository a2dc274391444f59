// The one error type of the core: an exception carrying the text the user may see.
#pragma once

#include <stdexcept>
#include <string>

namespace rasto {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
};

inline constexpr const char* kInvalidBitmapText = "Bitmap image is not valid";
inline constexpr const char* kScanLineRangeText = "Scan line index out of range";
inline constexpr const char* kOutOfMemoryText = "Out of memory";
// A picture refused for its size, past the bitmap limits, told apart from a real lack of memory.
inline constexpr const char* kTooLargeText = "Obrazek jest zbyt duży.";

} // namespace rasto
