/*
 * Checks rounding, the random generator and decimal texts against fixed expected values. The
 * generator tests follow its state from call to call, so their order of calls matters. The text
 * tests run once per locale in kTestLocales, under a ScopedCLocale that restores the previous one.
 */
#include "raster/Numeric.h"
#include "support/CLocale.h"

#include <gtest/gtest.h>

using namespace rasto;

TEST(RoundTest, HalvesGoToEven) {
    struct {
        double In;
        long long Out;
    } cases[] = {{2.5, 2},    {3.5, 4},    {-2.5, -2}, {-3.5, -4},       {0.5, 0},       {1.5, 2},
                 {2.4999, 2}, {2.5001, 3}, {-0.4, 0},  {1171.875, 1172}, {48.828125, 49}};
    for (auto c : cases) EXPECT_EQ(Round(c.In), c.Out) << c.In;
}

TEST(RandomTest, SequenceFromSeedZero) {
    RandomGenerator g;
    // seed 1, then 1 * 134775813 + 1 = 134775814, ...: random(n) = seed * n >> 32.
    EXPECT_EQ(g.Next(100), 0u); // seed 1
    EXPECT_EQ(g.Seed, 1u);
    EXPECT_EQ(g.Next(1u << 31), 134775814u >> 1);
    // The product exceeds 32 bits and wraps modulo 2^32; the 64-bit cast below keeps the high half
    // the shift needs.
    std::uint32_t seed = 134775814u * 134775813u + 1u;
    EXPECT_EQ(g.Next(1000), static_cast<std::uint32_t>((std::uint64_t(seed) * 1000) >> 32));
    EXPECT_EQ(g.Next(0), 0u);
}

TEST(RandomTest, ProgramGeneratorIsOneSharedInstance) {
    // Read rather than assumed 0, since earlier draws in this process may have advanced it.
    std::uint32_t before = ProgramRandom().Seed;
    Random(10);
    EXPECT_EQ(ProgramRandom().Seed, before * 134775813u + 1u);
}

// The zoom factor's texts, the same under every locale of the C library.
class DecimalTextTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DecimalTextTest, ReadsAndWritesWithADecimalCommaWhateverTheLocale) {
    ScopedCLocale locale(GetParam());
    ASSERT_TRUE(locale.On());
    // Halves are exact in binary, so the values read back compare exactly: half = 3 gives 1.5 and
    // "1,5".
    for (int half = 1; half <= 16; ++half) {
        const double z = half / 2.0;
        const std::string text = DecimalText(z);
        EXPECT_EQ(text, std::to_string(half / 2) + (half % 2 ? ",5" : ",0"));
        EXPECT_EQ(ReadDecimal(text), z) << text;
    }
    EXPECT_EQ(ReadDecimal("1.5"), 1.5);
    EXPECT_EQ(ReadDecimal("2"), 2.0);
    EXPECT_EQ(DecimalText(12.34), "12,3");
    for (const char* bad : {"", ",", "x", "1,5x", " 1,5", "1,5 "})
        EXPECT_FALSE(ReadDecimal(bad).has_value()) << '"' << bad << '"';
}

// GoogleTest names allow no dot or hyphen, so pl_PL.UTF-8 becomes pl_PL.
INSTANTIATE_TEST_SUITE_P(Locales, DecimalTextTest, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return LocaleCaseName(info.param); });
