// The effect routines and the effect commands' work on a picture: small pictures with the pixels
// each routine must give, the vector rows' rounding of every neighbour sum, and the row-based
// routines held to the pixel-by-pixel reference on pictures of every format, padding bytes
// included.
#include "ReferenceEffects.h"

#include "document/Undo.h"
#include "effects/EffectCommands.h"
#include "effects/VexBitmapEffects.h"
#include "raster/Error.h"
#include "raster/Numeric.h"
#include "raster/Palettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace rasto;

namespace {

// Both parameterised suites and the loops over formats read this list, so a format added to
// PixelFormat is exercised here once it is listed.
constexpr PixelFormat kAllFormats[] = {PixelFormat::Device, PixelFormat::Bit1,  PixelFormat::Bit4,
                                       PixelFormat::Bit8,   PixelFormat::Bit15, PixelFormat::Bit16,
                                       PixelFormat::Bit24,  PixelFormat::Bit32};

// Every byte random, padding and fourth bytes included. Indexed pictures get a palette of random
// colours, shorter than the format allows and with repeated entries, so that indices past the end
// and ties of the nearest-colour match both occur.
Bitmap RandomPicture(int w, int h, PixelFormat f, unsigned seed) {
    // A fixed seed makes the picture the same on every run, because the sequence of mt19937 is
    // laid down by the standard. A failure can be repeated from the seed alone.
    std::mt19937 gen(seed);
    Bitmap bmp(w, h, f);
    for (std::size_t i = 0; i < bmp.ByteSize(); ++i)
        bmp.Bits()[i] = static_cast<std::uint8_t>(gen());
    if (IsIndexed(f)) {
        std::size_t n = std::size_t(1) << bmp.BitsPerPixel();
        Palette p;
        // The palette stops two entries short of the full count: 14 of 16 for Bit4, 254 of 256 for
        // Bit8. Bit1 keeps both of its entries. The mask clears the top byte, so each entry is a
        // plain colour.
        for (std::size_t i = 0; i + (n > 2 ? 2 : 0) < n; ++i) p.push_back(gen() & 0xFFFFFF);
        // The last entry repeats entry 1, giving a nearest-colour search two equally good answers.
        // Both routines compared must then settle the tie the same way, or their bytes differ.
        if (p.size() > 3) p[p.size() - 1] = p[1];
        bmp.SetPalette(p);
    }
    return bmp;
}

// The colour goes through FillBitmap, so a format that cannot hold it stores the nearest one.
// Callers that need the exact value read it back from the picture.
Bitmap Solid(int w, int h, TColor c, PixelFormat f = PixelFormat::Bit24) {
    Bitmap bmp(w, h, f);
    FillBitmap(bmp, c);
    return bmp;
}

// Same size, format, palette and every byte of the rows, padding included.
::testing::AssertionResult SameBytes(const Bitmap& a, const Bitmap& b) {
    if (!SamePicture(a, b)) return ::testing::AssertionFailure() << "pictures differ";
    // The sizes are compared first so that memcmp stays within both buffers, and a picture without
    // bytes skips memcmp, whose pointers must be valid even for a length of zero.
    if (a.ByteSize() != b.ByteSize() ||
        (a.ByteSize() > 0 && std::memcmp(a.Bits(), b.Bits(), a.ByteSize()) != 0))
        return ::testing::AssertionFailure() << "padding bytes differ";
    return ::testing::AssertionSuccess();
}

// A std::string lets callers join the label to literals with +. The label also becomes part of
// test names, where googletest accepts letters, digits and underscores.
std::string FormatLabel(PixelFormat f) {
    return FormatName(f);
}

// --- row-based routines against the reference ---------------------------------------------------

struct RoutinePair {
    // Part of the generated test name, so it must be unique in the table and free of spaces.
    // OnRandomPicturesOfEverySize also compares it with "Light" and "Dark" to pick out the
    // routines that fail on a picture without rows.
    const char* Name;
    std::function<Bitmap(const Bitmap&)> Fast;
    std::function<Bitmap(const Bitmap&)> Slow;
};

// The table is a local static, built on the first call, so it is ready whenever the suite is
// registered and does not depend on the order in which globals are set up. The lambdas matter for
// routines with a defaulted last argument, such as the rotations, since a function pointer loses
// the default.
const std::vector<RoutinePair>& Routines() {
    static const std::vector<RoutinePair> routines = {
        {"Light", [](const Bitmap& b) { return Light(b); }, reference::Light},
        {"Dark", [](const Bitmap& b) { return Dark(b); }, reference::Dark},
        {"Negative", [](const Bitmap& b) { return Negative(b); }, reference::Negative},
        {"RemoveRed", [](const Bitmap& b) { return RemoveRed(b); }, reference::RemoveRed},
        {"RemoveGreen", [](const Bitmap& b) { return RemoveGreen(b); }, reference::RemoveGreen},
        {"RemoveBlue", [](const Bitmap& b) { return RemoveBlue(b); }, reference::RemoveBlue},
        {"Blur", [](const Bitmap& b) { return Blur(b); }, reference::Blur},
        {"BlurMore", [](const Bitmap& b) { return BlurMore(b); }, reference::BlurMore},
        {"OldTV", [](const Bitmap& b) { return OldTV(b); }, reference::OldTV},
        {"FlipVertical", [](const Bitmap& b) { return FlipVertical(b); }, reference::FlipVertical},
        {"FlipHorizontal", [](const Bitmap& b) { return FlipHorizontal(b); },
         reference::FlipHorizontal},
        {"RotateLeft90", [](const Bitmap& b) { return RotateLeft90(b); }, reference::RotateLeft90},
        {"RotateRight90", [](const Bitmap& b) { return RotateRight90(b); },
         reference::RotateRight90},
        {"HorizontalLines0", [](const Bitmap& b) { return HorizontalLines(b, 0, clRed); },
         [](const Bitmap& b) { return reference::HorizontalLines(b, 0, clRed); }},
        {"HorizontalLines2", [](const Bitmap& b) { return HorizontalLines(b, 2, 0x123456); },
         [](const Bitmap& b) { return reference::HorizontalLines(b, 2, 0x123456); }},
        {"VerticalLines1", [](const Bitmap& b) { return VerticalLines(b, 1, clNavy); },
         [](const Bitmap& b) { return reference::VerticalLines(b, 1, clNavy); }},
        {"VerticalLines3", [](const Bitmap& b) { return VerticalLines(b, 3, 0xABCDEF); },
         [](const Bitmap& b) { return reference::VerticalLines(b, 3, 0xABCDEF); }},
    };
    // The suite's parameters are indices into this vector, so its order must stay the same for the
    // life of the process. The static guarantees that.
    return routines;
}

struct Size {
    int W, H;
};
// Widths 9, 17 and 33 lie one past a multiple of eight, so a Bit1 row ends in a byte with a single
// pixel in it. The last two sizes are empty, one without columns and one without rows.
constexpr Size kSizes[] = {{1, 1},  {2, 3},   {5, 4}, {9, 7}, {17, 3},
                           {33, 2}, {70, 40}, {0, 3}, {4, 0}};

// The parameter is an index into Routines() and a format, so each pair is reported as a test of
// its own.
class RoutineMatchesReference
    : public ::testing::TestWithParam<std::tuple<std::size_t, PixelFormat>> {};

TEST_P(RoutineMatchesReference, OnRandomPicturesOfEverySize) {
    const RoutinePair& r = Routines()[std::get<0>(GetParam())];
    PixelFormat f = std::get<1>(GetParam());
    unsigned seed = 1;
    for (Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H));
        // Each size gets its own seed, counted up from 1, so the sizes do not share a byte
        // pattern.
        Bitmap source = RandomPicture(s.W, s.H, f, seed++);
        Bitmap before = source;
        // Light and Dark refuse a picture without rows, so 4x0 has no result to compare. The 0x3
        // picture has rows and goes through the normal comparison, although it has no pixels
        // either.
        if (s.H == 0 && (std::string(r.Name) == "Light" || std::string(r.Name) == "Dark")) {
            EXPECT_THROW(r.Fast(source), Error);
            continue;
        }
        Bitmap fast = r.Fast(source);
        Bitmap slow = r.Slow(source);
        EXPECT_TRUE(SameBytes(fast, slow));
        // The routines return a new picture and must leave their argument alone. Comparing bytes
        // also catches a write into the padding of the source.
        EXPECT_TRUE(SameBytes(source, before)) << "the source changed";
    }
}

// The 17 routines and 8 formats give 136 tests. The range follows Routines().size(), so a new row
// in the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(AllFormats, RoutineMatchesReference,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Routines().size()),
                                            ::testing::ValuesIn(kAllFormats)),
                         [](const auto& info) {
                             return std::string(Routines()[std::get<0>(info.param)].Name) + "_" +
                                    FormatLabel(std::get<1>(info.param));
                         });

// The commands' steps on the picture, against the steps done pixel by pixel (the noise command
// through a white device-format bitmap).
class CommandMatchesReference
    : public ::testing::TestWithParam<std::tuple<std::size_t, PixelFormat>> {};

TEST_P(CommandMatchesReference, OnRandomPictures) {
    const EffectCommand& c = kEffectCommands[std::get<0>(GetParam())];
    PixelFormat f = std::get<1>(GetParam());
    unsigned seed = 100;
    for (Size s : {Size{1, 1}, Size{6, 5}, Size{31, 9}, Size{80, 60}})
        for (bool ownPalette : {true, false}) {
            SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H) +
                         (ownPalette ? " own palette" : " default palette"));
            Bitmap fast = RandomPicture(s.W, s.H, f, seed++);
            if (!ownPalette) fast.SetPalette(Bitmap(1, 1, f).GetPalette());
            Bitmap slow = fast;
            RandomGenerator random;
            random.Seed = 0x12345678u;
            ProgramRandom().Seed = random.Seed;
            ApplyEffect(c, fast, EffectInputs{0x4080C0});
            reference::Command(c.CliName, slow, 0x4080C0, random);
            EXPECT_TRUE(SameBytes(fast, slow));
            EXPECT_EQ(ProgramRandom().Seed, random.Seed) << "a different number of draws";
        }
}

INSTANTIATE_TEST_SUITE_P(
    AllFormats, CommandMatchesReference,
    ::testing::Combine(::testing::Range<std::size_t>(0, kEffectCommands.size()),
                       ::testing::ValuesIn(kAllFormats)),
    [](const auto& info) {
        // RoutineName serves twice, as the key by which reference::Command finds the steps and as
        // the test name, so it must be unique and a valid identifier.
        return std::string(kEffectCommands[std::get<0>(info.param)].RoutineName) + "_" +
               FormatLabel(std::get<1>(info.param));
    });

// --- given pixels -------------------------------------------------------------------------------

// Channel value expected at each pixel of a w x h grey result, row by row.
void ExpectGrey(const Bitmap& bmp, const std::vector<std::vector<int>>& rows) {
    // The size is asserted before rows is indexed. An ASSERT in a helper returns from the helper
    // alone, so the calling test carries on with its next check.
    ASSERT_EQ(bmp.Height(), static_cast<int>(rows.size()));
    for (int y = 0; y < bmp.Height(); ++y) {
        ASSERT_EQ(bmp.Width(), static_cast<int>(rows[y].size()));
        for (int x = 0; x < bmp.Width(); ++x) {
            auto v = static_cast<unsigned>(rows[y][x]);
            EXPECT_EQ(bmp.Pixel(x, y), RGB(v, v, v)) << "at " << x << "," << y;
        }
    }
}

// A neighbour outside the picture counts as 255. Blur averages four neighbours: a corner has two
// outside, 510 / 4 = 127.5, giving 128, and an edge has one, 63.75, giving 64. BlurMore averages
// eight: a corner has five outside, 1275 / 8 = 159.4, giving 159, and an edge three, 95.6, giving
// 96.
TEST(Blur, BlackPictureEdgesAndCorners) {
    for (PixelFormat f : {PixelFormat::Bit24, PixelFormat::Device, PixelFormat::Bit32}) {
        SCOPED_TRACE(FormatLabel(f));
        Bitmap black = Solid(4, 3, clBlack, f);
        ExpectGrey(Blur(black), {{128, 64, 64, 128}, {64, 0, 0, 64}, {128, 64, 64, 128}});
        ExpectGrey(BlurMore(black), {{159, 96, 96, 159}, {96, 0, 0, 96}, {159, 96, 96, 159}});
    }
}

// In a 5x5 picture the pixels around the centre are all inside, so no 255 comes in from beyond the
// edge and the single white pixel is the one source of light.
TEST(Blur, SingleWhitePixelInsideBlack) {
    Bitmap bmp = Solid(5, 5, clBlack);
    bmp.SetPixel(2, 2, clWhite);
    Bitmap blur = Blur(bmp), more = BlurMore(bmp);
    // The white pixel turns black because a pixel takes no part in its own average and its
    // neighbours are all black.
    EXPECT_EQ(blur.Pixel(2, 2), clBlack);
    EXPECT_EQ(more.Pixel(2, 2), clBlack);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(blur.Pixel(2 + dx, 2 + dy), RGB(64, 64, 64));
    // BlurMore counts diagonals too, so each of the eight pixels around the white one gets 255 / 8
    // = 31.9, rounded to 32. In Blur the four direct neighbours get 255 / 4 = 63.75, rounded to
    // 64.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                EXPECT_EQ(more.Pixel(2 + dx, 2 + dy), RGB(32, 32, 32));
            }
    EXPECT_EQ(blur.Pixel(1, 1), clBlack); // a diagonal neighbour takes no part in Blur
}

// A lone pixel has nothing but outside neighbours, each 255, so its own colour is lost. Inside a
// solid area the neighbours are all equal and their average is that same colour, also in the
// indexed formats.
TEST(Blur, OnePixelBecomesWhiteAndSolidInsideStays) {
    for (PixelFormat f : kAllFormats) {
        SCOPED_TRACE(FormatLabel(f));
        EXPECT_EQ(Blur(Solid(1, 1, clMaroon, f)).Pixel(0, 0), clWhite);
        EXPECT_EQ(BlurMore(Solid(1, 1, clMaroon, f)).Pixel(0, 0), clWhite);
        Bitmap teal = Solid(4, 4, clTeal, f);
        TColor held = teal.Pixel(0, 0); // teal as near as the format holds it
        EXPECT_EQ(Blur(teal).Pixel(1, 2), held);
        EXPECT_EQ(BlurMore(teal).Pixel(2, 1), held);
    }
}

TEST(Blur, RoundsHalvesToEven) {
    // The middle pixel of a one-row picture: the neighbours above and below are outside (255
    // each), so the sum of a channel is 510 + left + right.
    struct Case {
        unsigned Left, Right, Expected;
    };
    // The halves tell the rounding rules apart: 0+0 gives 127.5 and goes up to 128, 2+2 gives
    // 128.5 and goes down to 128, 4+4 gives 129.5 and goes up to 130. Rounding halves up would
    // make the second 129. The other cases are whole numbers or quarters.
    for (Case c : {Case{0, 0, 128}, Case{2, 2, 128}, Case{4, 4, 130}, Case{1, 2, 128},
                   Case{3, 3, 129}, Case{3, 4, 129}}) {
        // The middle pixel is left unset, since its own value does not enter the average.
        Bitmap bmp(3, 1, PixelFormat::Bit24);
        bmp.SetPixel(0, 0, RGB(c.Left, c.Left, c.Left));
        bmp.SetPixel(2, 0, RGB(c.Right, c.Right, c.Right));
        EXPECT_EQ(GetRValue(Blur(bmp).Pixel(1, 0)), c.Expected) << c.Left << "+" << c.Right;
    }
}

// The neighbours of one channel of one pixel, in the order up, down, left, right, then (BlurMore)
// up-left, down-left, up-right, down-right, and their sum.
struct NeighbourCase {
    std::uint8_t Values[8];
    unsigned Sum;
};

// Two bytes that add up to `pair`.
void SplitPair(unsigned pair, std::uint8_t& a, std::uint8_t& b) {
    a = static_cast<std::uint8_t>(std::min(pair, 255u));
    b = static_cast<std::uint8_t>(pair - a);
}

// The byte average of two values that add up to `pair`, rounded up, as the vector rows take it.
unsigned UpperHalf(unsigned pair) {
    return (pair + 1) / 2;
}

// Every sum of 4 (Blur) or 8 (BlurMore) neighbours, each split in as many ways as the rounded-up
// averages of its pairs can differ: for one sum the average of pairs of pairs lies from the mean
// rounded down to one (Blur) or two (BlurMore) above it, and every value it takes for that sum is
// here. The pairs are those the vector rows average: up and down, left and right, then up-left
// and down-left, up-right and down-right.
const std::vector<NeighbourCase>& EveryNeighbourSum(int neighbours) {
    // For each sum of two pairs (0 to 1020): one split into the pairs for each average they give.
    static const auto fours = [] {
        std::vector<std::vector<std::pair<unsigned, unsigned>>> f(1021); // (average, first pair)
        for (unsigned t = 0; t <= 1020; ++t)
            for (unsigned p = t > 510 ? t - 510 : 0; p <= std::min(t, 510u); ++p) {
                const unsigned g = UpperHalf(UpperHalf(p) + UpperHalf(t - p));
                if (std::none_of(f[t].begin(), f[t].end(),
                                 [&](const auto& have) { return have.first == g; }))
                    f[t].push_back({g, p});
            }
        return f;
    }();
    auto make = [](unsigned t1, unsigned p1, unsigned t2, unsigned p2) {
        NeighbourCase c{};
        SplitPair(p1, c.Values[0], c.Values[1]);
        SplitPair(t1 - p1, c.Values[2], c.Values[3]);
        SplitPair(p2, c.Values[4], c.Values[5]);
        SplitPair(t2 - p2, c.Values[6], c.Values[7]);
        c.Sum = t1 + t2;
        return c;
    };
    static const std::vector<NeighbourCase> edge = [&] {
        std::vector<NeighbourCase> cases;
        for (unsigned t = 0; t <= 1020; ++t)
            for (const auto& [g, p] : fours[t]) cases.push_back(make(t, p, 0, 0));
        return cases;
    }();
    static const std::vector<NeighbourCase> ring = [&] {
        std::vector<NeighbourCase> cases;
        for (unsigned s = 0; s <= 2040; ++s) {
            std::vector<unsigned> seen;
            for (unsigned t1 = s > 1020 ? s - 1020 : 0; t1 <= std::min(s, 1020u); ++t1)
                for (const auto& [g1, p1] : fours[t1])
                    for (const auto& [g2, p2] : fours[s - t1]) {
                        const unsigned g = UpperHalf(g1 + g2);
                        if (std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
                        seen.push_back(g);
                        cases.push_back(make(t1, p1, s - t1, p2));
                    }
        }
        return cases;
    }();
    return neighbours == 4 ? edge : ring;
}

// round(sum / count), a half going to the even neighbour.
unsigned RoundedMean(unsigned sum, unsigned count) {
    unsigned q = sum / count, twice = 2 * (sum % count);
    return q + (twice > count || (twice == count && q % 2 == 1));
}

struct BlurRoundingCase {
    const char* Name;
    int Neighbours;
    Bitmap (*Routine)(const Bitmap&, const Progress&);
};

void PrintTo(const BlurRoundingCase& c, std::ostream* os) {
    *os << c.Name;
}

class BlurRounding : public ::testing::TestWithParam<std::tuple<BlurRoundingCase, PixelFormat>> {};

// Each case is one channel of a pixel in the middle row of a band of three rows, its neighbours
// set and every third pixel such a centre, so that no two centres share a neighbour. Rows of 96
// pixels are whole vector widths in every format here, so no byte of a centre is left to the
// scalar end of a row. Every centre is checked against the rounded mean of its neighbours, and
// the whole result against the pixel-by-pixel reference. The suite runs again with RASTO_NO_AVX2
// set, on the SSE2 rows.
TEST_P(BlurRounding, EveryNeighbourSumMatchesTheRoundedMean) {
    const BlurRoundingCase& c = std::get<0>(GetParam());
    const PixelFormat f = std::get<1>(GetParam());
    SCOPED_TRACE(std::getenv("RASTO_NO_AVX2") ? "SSE2 rows"
                                              : "AVX2 rows where the machine has them");
    const std::vector<NeighbourCase>& cases = EveryNeighbourSum(c.Neighbours);
    std::vector<bool> reached(255 * c.Neighbours + 1);
    for (const NeighbourCase& n : cases) reached.at(n.Sum) = true;
    ASSERT_EQ(std::count(reached.begin(), reached.end(), true), 255 * c.Neighbours + 1);
    constexpr int kWidth = 96, kCentresInARow = kWidth / 3;
    const int perBand = 3 * kCentresInARow; // three channels a centre
    const int bands = (static_cast<int>(cases.size()) + perBand - 1) / perBand;
    Bitmap picture(kWidth, 3 * bands, f);
    std::memset(picture.Bits(), 0, picture.ByteSize());
    const int bytes = f == PixelFormat::Bit24 ? 3 : 4;
    // (dx, dy) of the neighbours in NeighbourCase's order.
    const int dx[8] = {0, 0, -1, 1, -1, -1, 1, 1}, dy[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    auto channel = [&](auto& b, int x, int y, int ch) { return b.ScanLine(y) + bytes * x + ch; };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int at = static_cast<int>(i) % perBand, ch = at % 3;
        const int x = 3 * (at / 3) + 1, y = 3 * (static_cast<int>(i) / perBand) + 1;
        for (int n = 0; n < c.Neighbours; ++n)
            *channel(picture, x + dx[n], y + dy[n], ch) = cases[i].Values[n];
    }
    const Bitmap blurred = c.Routine(picture, {});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int at = static_cast<int>(i) % perBand, ch = at % 3;
        const int x = 3 * (at / 3) + 1, y = 3 * (static_cast<int>(i) / perBand) + 1;
        const unsigned got = *channel(blurred, x, y, ch);
        ASSERT_EQ(got, RoundedMean(cases[i].Sum, static_cast<unsigned>(c.Neighbours)))
            << "sum " << cases[i].Sum << " at " << x << "," << y << " channel " << ch;
    }
    EXPECT_TRUE(SameBytes(blurred, c.Neighbours == 4 ? reference::Blur(picture)
                                                     : reference::BlurMore(picture)));
}

const BlurRoundingCase kBlurRoundingCases[] = {{"Blur", 4, Blur}, {"BlurMore", 8, BlurMore}};

INSTANTIATE_TEST_SUITE_P(VectorRows, BlurRounding,
                         ::testing::Combine(::testing::ValuesIn(kBlurRoundingCases),
                                            ::testing::Values(PixelFormat::Bit24,
                                                              PixelFormat::Bit32,
                                                              PixelFormat::Device)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    FormatLabel(std::get<1>(info.param));
                         });

// Each pixel keeps its red, takes green from its right neighbour and blue from its left, and a
// neighbour outside counts as 255. In a solid picture this shows in the first and last columns
// alone.
TEST(OldTV, ShiftsGreenLeftAndBlueRight) {
    for (PixelFormat f :
         {PixelFormat::Bit24, PixelFormat::Bit32, PixelFormat::Device, PixelFormat::Bit16}) {
        SCOPED_TRACE(FormatLabel(f));
        TColor c = RGB(200, 64, 8);
        Bitmap tv = OldTV(Solid(4, 2, c, f));
        // The expected picture is built in the same format, so both sides are stored as the
        // nearest colour where the format, such as Bit16, cannot hold the exact one.
        Bitmap expected = Solid(4, 2, c, f);
        for (int y = 0; y < 2; ++y) {
            expected.SetPixel(0, y, RGB(200, 64, 255));
            expected.SetPixel(3, y, RGB(200, 255, 8));
        }
        EXPECT_TRUE(SamePicture(tv, expected));
        // A picture one pixel wide lacks both side neighbours, so green and blue both become 255.
        EXPECT_EQ(OldTV(Solid(1, 3, c, f)).Pixel(0, 1),
                  Solid(1, 1, RGB(200, 255, 255), f).Pixel(0, 0));
    }
    // Different values in each channel show the direction of the shift. The middle pixel takes red
    // 4 from itself, green 8 from the right and blue 3 from the left.
    Bitmap ramp(3, 1, PixelFormat::Bit24);
    ramp.SetPixel(0, 0, RGB(1, 2, 3));
    ramp.SetPixel(1, 0, RGB(4, 5, 6));
    ramp.SetPixel(2, 0, RGB(7, 8, 9));
    Bitmap tv = OldTV(ramp);
    EXPECT_EQ(tv.Pixel(0, 0), RGB(1, 5, 255));
    EXPECT_EQ(tv.Pixel(1, 0), RGB(4, 8, 3));
    EXPECT_EQ(tv.Pixel(2, 0), RGB(7, 255, 6));
}

struct LinesCase {
    const char* Name;
    int W, H;
    // The number of untouched rows between two lines, so the lines lie Spacing + 1 apart. At 255
    // that step is 256, which no longer fits in this type.
    std::uint8_t Spacing;
    std::vector<int> Lines; // rows (or columns) that take the colour
};

// The colour falls on rows 0, Spacing + 1, 2 * (Spacing + 1) and so on. Spacing 2 on six rows
// gives 0 and 3. Spacing 255 on 300 rows gives 0 and 256, which a step kept in eight bits would
// miss by wrapping to 0.
TEST(Lines, RowsAndColumnsTaken) {
    std::vector<int> every300(300);
    for (int i = 0; i < 300; ++i) every300[i] = i;
    const LinesCase cases[] = {
        {"five rows spacing 1", 3, 5, 1, {0, 2, 4}},
        {"five rows spacing 0", 3, 5, 0, {0, 1, 2, 3, 4}},
        {"300 rows spacing 255", 2, 300, 255, {0, 256}},
        {"300 rows spacing 0", 1, 300, 0, every300},
        {"one row", 4, 1, 1, {0}},
        {"six rows spacing 2", 2, 6, 2, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (PixelFormat f : kAllFormats) {
            SCOPED_TRACE(FormatLabel(f));
            Bitmap white = Solid(c.W, c.H, clWhite, f);
            Bitmap h = HorizontalLines(white, c.Spacing, clBlack);
            // The sides are swapped for the vertical case, so the picture is c.H columns wide and
            // one Lines list serves both routines. Black and white are used because every format
            // here holds them exactly.
            Bitmap v = VerticalLines(Solid(c.H, c.W, clWhite, f), c.Spacing, clBlack);
            for (int p = 0; p < c.H; ++p) {
                bool line = std::find(c.Lines.begin(), c.Lines.end(), p) != c.Lines.end();
                TColor want = line ? clBlack : clWhite;
                for (int q = 0; q < c.W; ++q) {
                    // ASSERT stops at the first wrong pixel, which keeps a misplaced line from
                    // filling the log with a message for each pixel.
                    ASSERT_EQ(h.Pixel(q, p), want) << "row " << p;
                    ASSERT_EQ(v.Pixel(p, q), want) << "column " << p;
                }
            }
        }
    }
}

// Column 0 always takes the colour, so a picture one column wide is coloured completely. At width
// 3 and spacing 1 the lines are columns 0 and 2, with column 1 untouched.
TEST(Lines, OnePixelWideColumnAndNearestColour) {
    Bitmap v = VerticalLines(Solid(1, 4, clWhite), 1, clRed);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(v.Pixel(0, y), clRed);
    // A colour the format cannot hold is stored as its nearest.
    Bitmap pal = VerticalLines(Solid(3, 2, clWhite, PixelFormat::Bit4), 1, RGB(250, 10, 5));
    EXPECT_EQ(pal.Pixel(0, 0), clRed);
    EXPECT_EQ(pal.Pixel(1, 0), clWhite);
    EXPECT_EQ(pal.Pixel(2, 1), clRed);
}

TEST(FlipsAndRotations, SixPixelsMirroredAndTurned) {
    // Digits stand for colours.
    auto colour = [](int d) { return RGB(10 * d, 20 * d, 30 * d); };
    struct Case {
        const char* Name;
        std::function<Bitmap(const Bitmap&)> Routine;
        int W, H;
        std::vector<std::vector<int>> Rows;
    };
    const Case cases[] = {
        {"FlipVertical",
         [](const Bitmap& b) { return FlipVertical(b); },
         3,
         2,
         {{4, 5, 6}, {1, 2, 3}}},
        {"FlipHorizontal",
         [](const Bitmap& b) { return FlipHorizontal(b); },
         3,
         2,
         {{3, 2, 1}, {6, 5, 4}}},
        {"RotateLeft90",
         [](const Bitmap& b) { return RotateLeft90(b); },
         2,
         3,
         {{3, 6}, {2, 5}, {1, 4}}},
        {"RotateRight90",
         [](const Bitmap& b) { return RotateRight90(b); },
         2,
         3,
         {{4, 1}, {5, 2}, {6, 3}}},
    };
    for (PixelFormat f : {PixelFormat::Bit24, PixelFormat::Bit32, PixelFormat::Device}) {
        Bitmap source(3, 2, f);
        for (int x = 0; x < 3; ++x) {
            source.SetPixel(x, 0, colour(x + 1));
            source.SetPixel(x, 1, colour(x + 4));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + FormatLabel(f));
            Bitmap r = c.Routine(source);
            ASSERT_EQ(r.Width(), c.W);
            ASSERT_EQ(r.Height(), c.H);
            bool rotation = c.W != 3;
            EXPECT_EQ(r.Format(), rotation ? PixelFormat::Device : f);
            for (int y = 0; y < c.H; ++y)
                for (int x = 0; x < c.W; ++x) EXPECT_EQ(r.Pixel(x, y), colour(c.Rows[y][x]));
        }
    }
}

// Two flips of the same kind, a left and a right rotation, or four left rotations must bring the
// pixels back.
TEST(FlipsAndRotations, RoundTrips) {
    for (PixelFormat f : kAllFormats) {
        SCOPED_TRACE(FormatLabel(f));
        Bitmap pic(7, 5, f);
        std::mt19937 gen(7);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) pic.SetPixel(x, y, gen() & 0xFFFFFF);
        EXPECT_TRUE(SamePicture(FlipVertical(FlipVertical(pic)), pic));
        EXPECT_TRUE(SamePicture(FlipHorizontal(FlipHorizontal(pic)), pic));
        // Rotations return the device format, so the picture they lead back to is the source
        // converted to that format and not the source itself.
        Bitmap device = pic;
        device.SetPixelFormat(PixelFormat::Device);
        EXPECT_TRUE(SamePicture(RotateRight90(RotateLeft90(pic)), device));
        Bitmap four = pic;
        for (int i = 0; i < 4; ++i) four = RotateLeft90(four);
        EXPECT_TRUE(SamePicture(four, device));
        // A column of six turns into a row of six. With one column, a left rotation puts source
        // row y at x = y, so the red pixel at the bottom ends up at the right.
        Bitmap olive = Solid(1, 6, clOlive, f);
        olive.SetPixel(0, 5, clRed);
        Bitmap row = RotateLeft90(olive);
        ASSERT_EQ(row.Width(), 6);
        ASSERT_EQ(row.Height(), 1);
        EXPECT_EQ(row.Pixel(5, 0), olive.Pixel(0, 5));
        EXPECT_EQ(row.Pixel(0, 0), olive.Pixel(0, 0));
    }
    // Through a function pointer the default for the progress argument is gone, so an empty one is
    // passed. A 0x4 picture turns into a 4x0 one, its sides swapped although it has no pixels.
    for (auto rotate : {RotateLeft90, RotateRight90}) {
        Bitmap empty = rotate(Bitmap(0, 4, PixelFormat::Bit8), {});
        EXPECT_EQ(empty.Width(), 4);
        EXPECT_EQ(empty.Height(), 0);
    }
}

// The result has no palette, so the pixels must carry the looked-up colours and not the indices.
// In a right rotation of 2x2 the top left pixel moves to the top right and the bottom right one to
// the bottom left.
TEST(FlipsAndRotations, RotatedEightBitKeepsColoursNotPalette) {
    Bitmap pic(2, 2, PixelFormat::Bit8);
    pic.SetPixel(0, 0, clPurple);
    pic.SetPixel(1, 1, RGB(51, 102, 153));
    Bitmap r = RotateRight90(pic);
    EXPECT_EQ(r.Format(), PixelFormat::Device);
    EXPECT_TRUE(r.GetPalette().empty());
    EXPECT_EQ(r.Pixel(1, 0), clPurple);
    EXPECT_EQ(r.Pixel(0, 1), RGB(51, 102, 153));
}

// The rotations' tiles, 4 x 4 blocks and row bands on sizes around their edges: single rows and
// columns, widths and heights off every multiple of 4 and 16, heights just past one tall tile,
// and results large enough to be written past the caches (a row length of whole 16-byte units)
// or not (8-byte units). The result is written into a kept buffer of the right size full of other
// bytes, so that a pixel left unwritten shows.
TEST(FlipsAndRotations, RotationsMatchPixelByPixelAroundTheirTiles) {
    struct Case {
        int W, H;
        bool Large;
    };
    // In the large cases the height becomes the width of the result. At four bytes a pixel, 1028
    // gives rows of 4112 bytes, which is 257 units of 16, and 1030 gives 4120, which divides by 8
    // but not by 16.
    const Case cases[] = {
        {1, 1, false},    {1, 37, false},   {37, 1, false},     {3, 5, false},
        {4, 4, false},    {16, 16, false},  {17, 15, false},    {15, 17, false},
        {63, 5, false},   {5, 66, false},   {257, 19, false},   {19, 258, false},
        {7, 1029, false}, {1029, 7, false}, {2051, 1028, true}, {2049, 1030, true}};
    const struct {
        const char* Name;
        // The Into forms write into a bitmap supplied by the caller. As a plain function pointer,
        // this member needs all three arguments at the call.
        void (*Into)(const Bitmap&, Bitmap&, const Progress&);
        Bitmap (*Slow)(const Bitmap&);
    } rotations[] = {{"RotateLeft90", RotateLeft90Into, reference::RotateLeft90},
                     {"RotateRight90", RotateRight90Into, reference::RotateRight90}};
    unsigned seed = 40;
    for (PixelFormat f : kAllFormats) {
        // Large results for each way of reading the rows: in place, a tile at a time (24 bits) and
        // a band at a time (the rest, here 8 bits).
        const bool large = f == PixelFormat::Device || f == PixelFormat::Bit32 ||
                           f == PixelFormat::Bit24 || f == PixelFormat::Bit8;
        for (const Case& c : cases) {
            // A skipped case does not advance the seed, so adding a format to the large ones
            // changes the pictures of the cases after it.
            if (c.Large && !large) continue;
            SCOPED_TRACE(FormatLabel(f) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
            const Bitmap source = RandomPicture(c.W, c.H, f, seed++);
            for (const auto& r : rotations) {
                SCOPED_TRACE(r.Name);
                // The target already has the swapped sides and the device format, which lets the
                // rotation use its buffer as it stands.
                Bitmap into(c.H, c.W, PixelFormat::Device);
                std::memset(into.Bits(), 0xA5, into.ByteSize());
                const std::uint8_t* kept = into.Bits();
                r.Into(source, into, {});
                // An unchanged address shows that the result went into the buffer filled above.
                // With a new buffer, the fill could no longer reveal unwritten pixels.
                EXPECT_EQ(into.Bits(), kept) << "the kept buffer served";
                EXPECT_TRUE(SameBytes(into, r.Slow(source)));
            }
        }
    }
}

// Light adds 1 to each channel and stops at 255, Dark subtracts 1 and stops at 0. The stop loses
// information: 255 stays 255 under Light and comes down to 254 under Dark, while 0 and 10 return
// unchanged.
TEST(LightDark, GivenPixels) {
    Bitmap a = Solid(1, 1, RGB(255, 0, 10));
    EXPECT_EQ(Light(a).Pixel(0, 0), RGB(255, 1, 11));
    Bitmap b = Solid(1, 1, RGB(0, 5, 255));
    EXPECT_EQ(Dark(b).Pixel(0, 0), RGB(0, 4, 254));
    // Light then Dark brings 255 back as 254.
    EXPECT_EQ(Dark(Light(a)).Pixel(0, 0), RGB(254, 0, 10));
}

TEST(LightDark, PaddingBytesAndFourthBytesStepToo) {
    // Rows are padded to four bytes, so bytes 3 and 7 are the padding of the two rows. Byte 0 of a
    // fresh picture is 0, which is why it reads 1 after Light.
    Bitmap a(1, 2, PixelFormat::Bit24); // 3 pixel bytes and one padding byte a row
    a.Bits()[3] = 254;
    a.Bits()[7] = 255;
    Bitmap light = Light(a);
    EXPECT_EQ(light.Bits()[3], 255);
    EXPECT_EQ(light.Bits()[7], 255);
    EXPECT_EQ(light.Bits()[0], 1);
    Bitmap b(1, 1, PixelFormat::Bit32);
    b.Bits()[3] = 7;
    EXPECT_EQ(Dark(b).Bits()[3], 6);
}

// Light steps the stored bytes, which in this format are indices, so the colour moves to the next
// palette entry whatever that looks like. Index 255 has no next entry and stays, and the palette
// itself is untouched.
TEST(LightDark, EightBitRaisesEveryIndex) {
    Bitmap pic(4, 1, PixelFormat::Bit8);
    const std::uint8_t idx[4] = {0, 17, 254, 255};
    std::memcpy(pic.ScanLine(0), idx, 4);
    Bitmap light = Light(pic);
    const auto& pal = HalftonePalette();
    EXPECT_EQ(light.Pixel(0, 0), pal[1]);
    EXPECT_EQ(light.Pixel(1, 0), pal[18]);
    EXPECT_EQ(light.Pixel(2, 0), pal[255]);
    EXPECT_EQ(light.Pixel(3, 0), pal[255]);
    EXPECT_EQ(light.GetPalette(), pal);
}

// The message text is part of what is checked, so changing the wording of this error breaks the
// test. A single row is enough for the routine to work.
TEST(LightDark, NoRowsFailsOneRowWorks) {
    Bitmap none(5, 0, PixelFormat::Bit24);
    try {
        (void)Light(none);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Scan line index out of range");
    }
    EXPECT_THROW((void)Dark(none), Error);
    EXPECT_EQ(Light(Solid(3, 1, RGB(1, 2, 3))).Pixel(2, 0), RGB(2, 3, 4));
}

// A removal sets one channel to 0 and keeps the others. Negative turns c into 255 - c, so 10
// becomes 245, and applying it twice must give back every byte, padding included.
TEST(ColourEffects, NegativeAndRemovals) {
    Bitmap a = Solid(2, 2, RGB(10, 20, 30));
    EXPECT_EQ(RemoveRed(a).Pixel(1, 1), RGB(0, 20, 30));
    EXPECT_EQ(RemoveGreen(a).Pixel(1, 1), RGB(10, 0, 30));
    EXPECT_EQ(RemoveBlue(a).Pixel(1, 1), RGB(10, 20, 0));
    EXPECT_EQ(Negative(a).Pixel(0, 1), RGB(245, 235, 225));
    EXPECT_TRUE(SamePicture(RemoveRed(Solid(3, 3, clRed)), Solid(3, 3, clBlack)));
    Bitmap photo = RandomPicture(9, 4, PixelFormat::Bit24, 3);
    EXPECT_TRUE(SameBytes(Negative(Negative(photo)), photo));
}

// A count of 6000 draws 6001 pixels, since the count is the last index and not the number. On a
// 1x1 picture they all land on the same pixel, so the final one shows.
TEST(Noise, OnePixelKeepsTheLastOf6001Draws) {
    for (PixelFormat f : {PixelFormat::Device, PixelFormat::Bit24}) {
        ProgramRandom().Seed = 0;
        Bitmap one = Solid(1, 1, clWhite, f);
        Noise(one, 6000);
        EXPECT_EQ(one.Pixel(0, 0), RGB(133, 93, 64));
        // Each pixel costs five draws, for its position and its three channels, making 30005 in
        // all. The exact state pins the number of draws.
        EXPECT_EQ(ProgramRandom().Seed, 3977431069u); // 6001 x 5 draws
    }
}

// A count of 2 gives three pixels. From seed 0 their places and colours are fixed, so a change in
// the order of the draws would show here.
TEST(Noise, FirstPatternAfterStart) {
    ProgramRandom().Seed = 0;
    Bitmap pic = Solid(4, 3, clWhite, PixelFormat::Device);
    Noise(pic, 2);
    Bitmap expected = Solid(4, 3, clWhite, PixelFormat::Device);
    expected.SetPixel(1, 0, RGB(219, 8, 0));
    expected.SetPixel(1, 1, RGB(41, 81, 171));
    expected.SetPixel(0, 2, RGB(17, 121, 20));
    EXPECT_TRUE(SamePicture(pic, expected));
}

TEST(Noise, CountsAndLimits) {
    ProgramRandom().Seed = 0;
    Bitmap pic = Solid(200, 150, clWhite, PixelFormat::Device);
    Bitmap noisy = pic;
    Noise(noisy, 6000);
    int changed = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            TColor c = noisy.Pixel(x, y);
            // Each channel of a drawn colour stays below 255, so noise cannot draw white on this
            // format and every pixel it touched differs from the background.
            if (c != clWhite) {
                ++changed;
                EXPECT_LT(GetRValue(c), 255u);
                EXPECT_LT(GetGValue(c), 255u);
                EXPECT_LT(GetBValue(c), 255u);
            }
        }
    // Draws may hit the same pixel twice, so the number of changed pixels can fall short of 6001.
    // On 30000 pixels about 5400 distinct ones are to be expected, comfortably above the lower
    // bound.
    EXPECT_LE(changed, 6001);
    EXPECT_GT(changed, 5000);

    std::uint32_t seed = ProgramRandom().Seed;
    // With -1 the loop has no turn at all, so not one number is drawn and the seed stays.
    Noise(noisy, -1);
    EXPECT_EQ(ProgramRandom().Seed, seed);
    Noise(noisy, 0); // one pixel, five draws
    RandomGenerator five;
    five.Seed = seed;
    // The argument of Next scales the result and does not affect how the state advances, so any
    // range serves for counting draws.
    for (int i = 0; i < 5; ++i) five.Next(1);
    EXPECT_EQ(ProgramRandom().Seed, five.Seed);

    Bitmap empty(0, 5, PixelFormat::Device);
    Noise(empty, 10); // draws are made, nothing is written
    EXPECT_EQ(empty.Width(), 0);
}

// --- commands -----------------------------------------------------------------------------------

// The window's menus and tool bar are built from the rows and their order is checked there; here,
// that each row is found by its button and only light, dark and noise draw their result onto the
// picture.
TEST(EffectTable, RowsAreFoundByButtonAndOnlyLightDarkAndNoiseDraw) {
    for (const auto& c : kEffectCommands) {
        SCOPED_TRACE(c.CliName);
        EXPECT_EQ(FindEffectByButton(c.Button), &c);
        const std::string name = c.CliName;
        EXPECT_EQ(c.Placement, name == "light" || name == "dark" || name == "noise"
                                   ? EffectPlacement::Draw
                                   : EffectPlacement::Replace);
    }
    EXPECT_EQ(FindEffectByCliName("sharpen"), nullptr);
    EXPECT_EQ(FindEffectByButton("ToolButton46"), nullptr);
}

// A row left out or zero-filled would reach the menus and rasto-cli as a command without a name
// or a routine.
TEST(EffectTable, EveryRowIsCompleteAndRunsByItsCliName) {
    ASSERT_FALSE(kEffectCommands.empty());
    for (const auto& c : kEffectCommands) {
        // Null is refused for all these strings, before any of them is printed or compared. Hints,
        // shortcuts and the routine name may be empty as far as this test goes; the five fields in
        // the next loop may not.
        for (const char* field : {c.Button, c.ShortHint, c.LongHint, c.MenuItem, c.Caption,
                                  c.Shortcut, c.StatusText, c.CliName, c.RoutineName})
            ASSERT_NE(field, nullptr) << "a row after " << (&c - kEffectCommands.data());
        ASSERT_NE(c.Routine, nullptr) << c.CliName;
        SCOPED_TRACE(c.CliName);
        for (const char* named : {c.Button, c.MenuItem, c.Caption, c.StatusText, c.CliName})
            EXPECT_STRNE(named, "");
        const EffectCommand* found = FindEffectByCliName(c.CliName);
        ASSERT_EQ(found, &c);
        // The random picture has no symmetry to hide a flip or a rotation, so each command must
        // change it visibly. A routine assigned to do nothing would be caught here.
        Bitmap pic = RandomPicture(7, 5, PixelFormat::Device, 21);
        Bitmap before = pic;
        ApplyEffect(*found, pic, {clRed});
        EXPECT_FALSE(SamePicture(pic, before));
    }
}

TEST(EffectCommand, LightKeepsFormatAndPaletteRotationGivesDevice) {
    Bitmap pic(3, 2, PixelFormat::Bit8);
    Palette p = HalftonePalette();
    // A fresh picture holds index 0 throughout. Light raises it to 1, so making entry 1 red shows
    // that the picture's own palette was kept and used.
    p[1] = clRed;
    pic.SetPalette(p);
    ApplyEffect(*FindEffectByCliName("light"), pic, {});
    EXPECT_EQ(pic.Format(), PixelFormat::Bit8);
    EXPECT_EQ(pic.GetPalette(), p);
    EXPECT_EQ(pic.Pixel(2, 1), clRed);

    Bitmap wide = Solid(200, 100, clLime, PixelFormat::Bit16);
    ApplyEffect(*FindEffectByCliName("rotate-left"), wide, {});
    EXPECT_EQ(wide.Width(), 100);
    EXPECT_EQ(wide.Height(), 200);
    EXPECT_EQ(wide.Format(), PixelFormat::Device);
}

// The line commands use a spacing of 1, so even rows or columns take the colour given in the
// inputs and odd ones stay white.
TEST(EffectCommand, LinesUseThePenColour) {
    Bitmap pic = Solid(4, 5, clWhite);
    ApplyEffect(*FindEffectByCliName("hlines"), pic, {clBlack});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pic.Pixel(x, y), y % 2 ? clWhite : clBlack);
    Bitmap cols = Solid(5, 2, clWhite);
    ApplyEffect(*FindEffectByCliName("vlines"), cols, {clBlue});
    EXPECT_EQ(cols.Pixel(4, 1), clBlue);
    EXPECT_EQ(cols.Pixel(3, 1), clWhite);
}

// The picture is in an indexed format, so a noise colour is stored as its nearest palette entry,
// and one close to white may end up white. The lower bound leaves room for that and for pixels hit
// twice.
TEST(EffectCommand, NoiseChangesAtMost6001PixelsAndKeepsFormat) {
    ProgramRandom().Seed = 0;
    Bitmap pic = Solid(300, 200, clWhite, PixelFormat::Bit8);
    ApplyEffect(*FindEffectByCliName("noise"), pic, {});
    EXPECT_EQ(pic.Format(), PixelFormat::Bit8);
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) changed += pic.Pixel(x, y) != clWhite;
    EXPECT_LE(changed, 6001);
    EXPECT_GT(changed, 5000);
}

// The command fails because the picture has no rows, and the exception must leave size, format and
// palette as they were.
TEST(EffectCommand, FailedLightLeavesThePicture) {
    Bitmap pic(6, 0, PixelFormat::Bit24);
    Bitmap before = pic;
    EXPECT_THROW(ApplyEffect(*FindEffectByCliName("dark"), pic, {}), Error);
    EXPECT_TRUE(SameBytes(pic, before));
}

TEST(EffectCommand, UndoRestoresThePictureBeforeEveryEffect) {
    for (const auto& c : kEffectCommands) {
        SCOPED_TRACE(c.CliName);
        UndoHistory undo;
        Bitmap pic = RandomPicture(6, 4, PixelFormat::Bit4, 9);
        Bitmap before = pic;
        // The snapshot has to be taken before the effect, since it holds the state that Undo
        // returns. The same number, 1, is passed to both calls.
        undo.TakeUndoSnapshot(pic, 1);
        ApplyEffect(c, pic, {clRed});
        EXPECT_FALSE(SamePicture(pic, before));
        ASSERT_TRUE(undo.Undo(pic, 1));
        EXPECT_TRUE(SamePicture(pic, before));
    }
}

// Where the bytes live: every command but the rotations works in the picture's own buffer and
// leaves the spare alone; a rotation writes into the spare and hands the picture's old buffer
// back as the next spare, so that a second rotation needs no new buffer. (A buffer compared here
// is alive when the command runs, so a fresh one cannot share its address.)
TEST(EffectCommand, WorksInThePictureOrTheSpareWithoutFreshBuffers) {
    for (const auto& c : kEffectCommands) {
        SCOPED_TRACE(c.CliName);
        Bitmap pic = RandomPicture(12, 7, PixelFormat::Device, 5);
        Bitmap spare(3, 3, PixelFormat::Bit8);
        // The addresses are noted before the command runs. Comparing them afterwards tells which
        // buffer was used, something the pixels cannot show.
        const std::uint8_t* own = pic.Bits();
        const std::uint8_t* spareBits = spare.Bits();
        // The spare has another size and format on purpose, so a rotation has to fit it to the
        // result before writing.
        ApplyEffect(c, pic, spare, {clRed});
        if (c.Variant != EffectVariant::Rotation) {
            EXPECT_EQ(pic.Bits(), own);
            EXPECT_EQ(spare.Bits(), spareBits);
            EXPECT_EQ(spare.Width(), 3);
            continue;
        }
        EXPECT_EQ(spare.Bits(), own) << "the old picture becomes the spare";
        const std::uint8_t* turned = pic.Bits();
        // The copy is rotated without a spare and gives the expected result of the second turn, in
        // which pic and spare trade buffers again.
        Bitmap expected = pic;
        ApplyEffect(c, expected, {clRed});
        ApplyEffect(c, pic, spare, {clRed});
        EXPECT_EQ(pic.Bits(), own) << "the spare served the second rotation";
        EXPECT_EQ(spare.Bits(), turned);
        EXPECT_TRUE(SameBytes(pic, expected));
    }
}

// Noise on a picture whose colours do not survive a trip through the device format works on a
// device-format spare, reused when it has the picture's size, and draws it back.
TEST(EffectCommand, NoiseThroughTheSpareGivesTheSamePixels) {
    Bitmap pic = RandomPicture(40, 30, PixelFormat::Bit8, 8);
    Bitmap withOwn = pic;
    Bitmap spare = RandomPicture(40, 30, PixelFormat::Device, 9);
    const std::uint8_t* spareBits = spare.Bits();
    // Both runs start from the same seed, so any difference in the result comes from the use of
    // the spare and not from other random numbers.
    ProgramRandom().Seed = 77;
    ApplyEffect(*FindEffectByCliName("noise"), pic, spare, {});
    ProgramRandom().Seed = 77;
    ApplyEffect(*FindEffectByCliName("noise"), withOwn, {});
    EXPECT_TRUE(SameBytes(pic, withOwn));
    // The spare already has the size and format needed, so its buffer must still be the same one
    // after the command.
    EXPECT_EQ(spare.Bits(), spareBits);
}

// Every command through the undo history, in every format: the same picture as the command alone,
// and Undo gives back every byte of the picture before it, padding included, however the
// snapshot was made.
TEST(EffectCommand, ThroughTheUndoHistoryEveryByteComesBack) {
    // One history serves all the combinations, so what earlier commands, formats and sizes left in
    // it must not disturb the later ones.
    UndoHistory undo;
    unsigned seed = 300;
    for (const auto& c : kEffectCommands)
        for (PixelFormat f : kAllFormats)
            for (Size s : {Size{13, 6}, Size{9, 7}}) {
                SCOPED_TRACE(std::string(c.CliName) + " " + FormatLabel(f) + " " +
                             std::to_string(s.H) + " rows");
                Bitmap pic = RandomPicture(s.W, s.H, f, seed++);
                const Bitmap before = pic;
                Bitmap alone = pic;
                ProgramRandom().Seed = 5;
                ApplyEffect(c, alone, {clRed});
                // Noise advances the shared generator, so it is set back before the second run.
                // Otherwise the two pictures would differ for that command.
                ProgramRandom().Seed = 5;
                undo.ApplyEffect(c, pic, 1, {clRed});
                EXPECT_TRUE(SameBytes(pic, alone));
                ASSERT_TRUE(undo.Undo(pic, 1));
                EXPECT_TRUE(SameBytes(pic, before));
                // The generator is not set back here, so a Redo that ran the noise again from the
                // current state would give other pixels than the stored result.
                ASSERT_TRUE(undo.Redo(pic, 1));
                EXPECT_TRUE(SameBytes(pic, alone));
            }
}

// The longest pictures a side allows, one pixel across: each command, colour depth and clear on
// them through the undo history as the window runs them, against the steps done pixel by pixel
// and the conversion done pixel by pixel; Undo and Redo bring back every byte. Their pixels past
// 32767 are where a position held in 16 bits, or a row offset in a side's bits, would go wrong.
constexpr Size kLongestSides[] = {{kMaxImageSide, 1}, {1, kMaxImageSide}};

std::string SidesLabel(Size s) {
    return std::to_string(s.W) + "x" + std::to_string(s.H);
}

class CommandAtTheSideLimit
    : public ::testing::TestWithParam<std::tuple<std::size_t, PixelFormat>> {};

TEST_P(CommandAtTheSideLimit, ThroughTheUndoHistoryAsPixelByPixel) {
    const EffectCommand& c = kEffectCommands[std::get<0>(GetParam())];
    const PixelFormat f = std::get<1>(GetParam());
    unsigned seed = 500;
    for (Size s : kLongestSides) {
        SCOPED_TRACE(SidesLabel(s));
        Bitmap pic = RandomPicture(s.W, s.H, f, seed++);
        const Bitmap before = pic;
        Bitmap slow = pic;
        RandomGenerator random;
        random.Seed = 0x2468ACE0u;
        ProgramRandom().Seed = random.Seed;
        UndoHistory undo;
        undo.ApplyEffect(c, pic, 1, {0x4080C0});
        reference::Command(c.CliName, slow, 0x4080C0, random);
        EXPECT_TRUE(SameBytes(pic, slow));
        ASSERT_TRUE(undo.Undo(pic, 1));
        EXPECT_TRUE(SameBytes(pic, before));
        ASSERT_TRUE(undo.Redo(pic, 1));
        EXPECT_TRUE(SameBytes(pic, slow));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllFormats, CommandAtTheSideLimit,
    ::testing::Combine(::testing::Range<std::size_t>(0, kEffectCommands.size()),
                       ::testing::ValuesIn(kAllFormats)),
    [](const auto& info) {
        return std::string(kEffectCommands[std::get<0>(info.param)].RoutineName) + "_" +
               FormatLabel(std::get<1>(info.param));
    });

// Each pixel as writing its colour into a picture of the format stores it.
Bitmap ConvertedPixelByPixel(const Bitmap& source, PixelFormat format) {
    Bitmap out(source.Width(), source.Height(), format);
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) out.SetPixel(x, y, source.Pixel(x, y));
    return out;
}

TEST(ColorDepth, AtTheSideLimitThroughTheUndoHistory) {
    unsigned seed = 600;
    for (PixelFormat from : kAllFormats)
        for (Size s : kLongestSides) {
            const Bitmap before = RandomPicture(s.W, s.H, from, seed++);
            for (const DepthCommand& d : kDepthCommands) {
                SCOPED_TRACE(FormatLabel(from) + " " + SidesLabel(s) + " " + d.CliName);
                Bitmap pic = before;
                UndoHistory undo;
                undo.ReplacePicture(pic, 1, s.W, s.H, d.Format,
                                    [&](Bitmap& out) { ColorDepthInto(pic, d.Format, out); });
                const Bitmap expected =
                    from == d.Format ? before : ConvertedPixelByPixel(before, d.Format);
                EXPECT_TRUE(SamePicture(pic, expected));
                ASSERT_TRUE(undo.Undo(pic, 1));
                EXPECT_TRUE(SameBytes(pic, before));
            }
            SCOPED_TRACE(FormatLabel(from) + " " + SidesLabel(s) + " clear");
            Bitmap pic = before;
            UndoHistory undo;
            undo.ReplacePicture(pic, 1, s.W, s.H, PixelFormat::Device,
                                [&](Bitmap& out) { ClearInto(pic, clTeal, out); });
            EXPECT_TRUE(SamePicture(pic, Solid(s.W, s.H, clTeal, PixelFormat::Device)));
            ASSERT_TRUE(undo.Undo(pic, 1));
            EXPECT_TRUE(SameBytes(pic, before));
        }
}

// --- colour depth and clear ---------------------------------------------------------------------

TEST(ColorDepth, TableAndRoundTrips) {
    // The captions follow the order of kDepthCommands. The loop runs to the size of that table, so
    // this list needs an entry for each of its rows.
    const char* captions[] = {"32 bit", "24 bit", "16 bit", "15 bit", "8 bit", "4 bit", "1 bit"};
    for (std::size_t i = 0; i < kDepthCommands.size(); ++i) {
        EXPECT_STREQ(kDepthCommands[i].Caption, captions[i]);
        EXPECT_EQ(FindDepthByCliName(kDepthCommands[i].CliName), &kDepthCommands[i]);
    }
    Bitmap photo = RandomPicture(40, 30, PixelFormat::Bit24, 11);
    Bitmap same = photo;
    // Setting the depth a picture already has must leave every byte alone, padding included.
    SetColorDepth(same, PixelFormat::Bit24);
    EXPECT_TRUE(SameBytes(same, photo));

    Bitmap eight = photo;
    SetColorDepth(eight, PixelFormat::Bit8);
    EXPECT_EQ(eight.GetPalette(), HalftonePalette());
    Bitmap back = eight;
    // Going back to 24 bits does not recover the lost colours. Each pixel keeps the palette colour
    // it was reduced to.
    SetColorDepth(back, PixelFormat::Bit24);
    const auto& pal = HalftonePalette();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            TColor c = back.Pixel(x, y);
            ASSERT_NE(std::find(pal.begin(), pal.end(), c), pal.end());
            ASSERT_EQ(c, eight.Pixel(x, y));
        }

    struct Case {
        PixelFormat Format;
        TColor In, Out;
    };
    // Channels go to the nearest level the format has. With 31 steps, 13 lies at 1.58, so level 2
    // is taken and reads back as 16, where cutting off would give 8. Green 130 reads back as 130
    // with the 63 steps of Bit16 and as 132 with the 31 steps of Bit15.
    for (Case c : {Case{PixelFormat::Bit16, RGB(13, 130, 250), RGB(16, 130, 247)},
                   Case{PixelFormat::Bit15, RGB(13, 130, 250), RGB(16, 132, 247)},
                   Case{PixelFormat::Bit4, RGB(120, 10, 20), clMaroon},
                   Case{PixelFormat::Bit1, RGB(100, 100, 100), clBlack},
                   Case{PixelFormat::Bit1, RGB(160, 160, 160), clWhite},
                   Case{PixelFormat::Bit32, RGB(1, 2, 3), RGB(1, 2, 3)}}) {
        Bitmap pic(2, 1);
        FillBitmap(pic, c.In);
        SetColorDepth(pic, c.Format);
        EXPECT_EQ(pic.Format(), c.Format);
        EXPECT_EQ(pic.Pixel(1, 0), c.Out) << FormatName(c.Format);
    }
}

TEST(Clear, FillsWithTheBrushInTheDeviceFormat) {
    struct Case {
        int W, H;
        PixelFormat From;
        TColor Brush;
    };
    // The old format must not limit the brush: the Bit1 picture cleared with red becomes truly
    // red, because the fill takes place in the device format.
    for (Case c :
         {Case{5, 4, PixelFormat::Bit8, clWhite}, Case{5, 4, PixelFormat::Bit1, clRed},
          Case{1, 7, PixelFormat::Bit24, RGB(1, 2, 3)}, Case{9, 1, PixelFormat::Bit16, clTeal}}) {
        Bitmap pic = RandomPicture(c.W, c.H, c.From, 4);
        Bitmap before = pic;
        UndoHistory undo;
        undo.TakeUndoSnapshot(pic, 1);
        ClearPicture(pic, c.Brush);
        EXPECT_EQ(pic.Format(), PixelFormat::Device);
        EXPECT_TRUE(SamePicture(pic, Solid(c.W, c.H, c.Brush, PixelFormat::Device)));
        ASSERT_TRUE(undo.Undo(pic, 1));
        // Clearing changes the format as well as the pixels, so Undo has to bring back the old
        // format and palette along with every byte.
        EXPECT_TRUE(SameBytes(pic, before));
    }
}

} // namespace
