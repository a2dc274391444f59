// Rounding, the program's decimal texts and its one random generator.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rasto {

// Round to the nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Written out rather than left to the floating-point rounding mode, which a library may change.
inline long long Round(double x) {
    double f = std::floor(x);
    double d = x - f;
    long long r = static_cast<long long>(f);
    if (d > 0.5) return r + 1;
    if (d < 0.5) return r;
    return (r % 2 == 0) ? r : r + 1;
}

// The program's decimal texts ("1,5", the zoom factor): written with one decimal and a decimal
// comma; read with a comma or a point, the whole text a number or nothing. Neither goes through
// the C library's locale, which the windowing library sets from the environment: under a Polish
// one, strtod reads "1.5" as 1 and printf writes "1,5".
std::optional<double> ReadDecimal(std::string_view text);
std::string DecimalText(double value);

// One linear congruential generator for the whole program. The seed starts at 0 and is never
// reseeded, so a sequence of strokes and effects gives the same pixels in every run.
class RandomGenerator {
public:
    std::uint32_t Seed = 0;

    // An integer from 0 to n - 1 (0 when n is 0).
    std::uint32_t Next(std::uint32_t n) {
        Seed = Seed * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(Seed) * n) >> 32);
    }
};

RandomGenerator& ProgramRandom();

// random(n) of the program's generator.
inline std::uint32_t Random(std::uint32_t n) {
    return ProgramRandom().Next(n);
}

} // namespace rasto
