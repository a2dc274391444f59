#include "../support/AddressLimit.h"
#include "raster/Bitmap.h"
#include "raster/Error.h"
#include "raster/Palettes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace rasto;

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(std::string(RASTO_TEST_DATA) + "/raster/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM (P6, maxval 255) as one colour per pixel.
struct Ppm {
    int Width = 0, Height = 0;
    std::vector<TColor> Pixels;
};

Ppm ReadPpm(const std::string& name) {
    auto bytes = ReadFile(name);
    std::string text(bytes.begin(), bytes.end());
    Ppm p;
    int maxval = 0, consumed = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "P6 %d %d %d%n", &p.Width, &p.Height, &maxval, &consumed),
              3);
    EXPECT_EQ(maxval, 255);
    const std::uint8_t* px = bytes.data() + consumed + 1;
    for (int i = 0; i < p.Width * p.Height; ++i, px += 3)
        p.Pixels.push_back(RGB(px[0], px[1], px[2]));
    return p;
}

Bitmap Load(const std::vector<std::uint8_t>& bytes) {
    Bitmap bmp;
    bmp.LoadFromStream(bytes);
    return bmp;
}

struct FixtureCase {
    const char* File;
    PixelFormat Format;
    std::size_t PaletteSize;
};
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.File;
}

const FixtureCase kFixtures[] = {
    {"rgb24.bmp", PixelFormat::Bit24, 0},    {"v4rgb24.bmp", PixelFormat::Bit24, 0},
    {"v5rgb24.bmp", PixelFormat::Bit24, 0},  {"pal8.bmp", PixelFormat::Bit8, 256},
    {"rle8.bmp", PixelFormat::Bit8, 256},    {"pal4.bmp", PixelFormat::Bit4, 16},
    {"mono1.bmp", PixelFormat::Bit1, 2},     {"rgb565.bmp", PixelFormat::Bit16, 0},
    {"rgb555.bmp", PixelFormat::Bit15, 0},   {"argb32.bmp", PixelFormat::Bit32, 0},
    {"os2pal8.bmp", PixelFormat::Bit8, 256},
};

class BmpFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(BmpFixtureTest, MatchesIndependentDecoderAndRoundTrips) {
    const auto& c = GetParam();
    Bitmap bmp = Load(ReadFile(c.File));
    std::string base(c.File);
    Ppm ref = ReadPpm(base.substr(0, base.size() - 4) + ".ref.ppm");
    ASSERT_EQ(bmp.Width(), ref.Width);
    ASSERT_EQ(bmp.Height(), ref.Height);
    EXPECT_EQ(bmp.Format(), c.Format);
    EXPECT_EQ(bmp.GetPalette().size(), c.PaletteSize);
    const bool packed = c.Format == PixelFormat::Bit15 || c.Format == PixelFormat::Bit16;
    for (int y = 0; y < ref.Height; ++y)
        for (int x = 0; x < ref.Width; ++x) {
            TColor want = ref.Pixels[y * ref.Width + x];
            if (packed) {
                // Decoders differ in how they widen 5 and 6 bits to 8; the stored levels must
                // agree.
                int gshift = c.Format == PixelFormat::Bit16 ? 2 : 3;
                unsigned r = GetRValue(want) >> 3, g = GetGValue(want) >> gshift,
                         b = GetBValue(want) >> 3;
                unsigned level = c.Format == PixelFormat::Bit16 ? (r << 11) | (g << 5) | b
                                                                : (r << 10) | (g << 5) | b;
                ASSERT_EQ(bmp.RawPixel(x, y), level) << c.File << " at " << x << "," << y;
            } else {
                ASSERT_EQ(bmp.Pixel(x, y), want) << c.File << " at " << x << "," << y;
            }
        }

    Bitmap again = Load(bmp.SaveToStream());
    EXPECT_TRUE(SamePicture(bmp, again)) << c.File;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             std::string n = info.param.File;
                             return n.substr(0, n.size() - 4);
                         });

class BmpRoundTripTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(BmpRoundTripTest, EveryFormatAndOddWidthsSurviveSaveAndLoad) {
    const PixelFormat f = GetParam();
    for (int w : {1, 3, 8, 13}) {
        Bitmap bmp(w, 5, f);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, RGB(x * 40, y * 50, (x ^ y) * 30));
        auto bytes = bmp.SaveToStream();
        ASSERT_EQ(bytes[0], 'B');
        ASSERT_EQ(bytes[1], 'M');
        Bitmap back = Load(bytes);
        // The device format is written as 32 bits and so reads back as the 32-bit format.
        EXPECT_EQ(back.Format(), f == PixelFormat::Device ? PixelFormat::Bit32 : f);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(back.Pixel(x, y), bmp.Pixel(x, y)) << w << ":" << x << "," << y;
        EXPECT_EQ(back.GetPalette(), bmp.GetPalette());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTripTest,
                         ::testing::Values(PixelFormat::Bit1, PixelFormat::Bit4, PixelFormat::Bit8,
                                           PixelFormat::Bit15, PixelFormat::Bit16,
                                           PixelFormat::Bit24, PixelFormat::Bit32,
                                           PixelFormat::Device),
                         [](const auto& info) {
                             return std::string("bpp_") + FormatName(info.param);
                         });

// A hand-made file: 14-byte file header, 40-byte info header, then `tail` (table and pixels).
std::vector<std::uint8_t> MakeBmp(std::int32_t w, std::int32_t h, int bits,
                                  std::uint32_t compression, std::uint32_t colorsUsed,
                                  std::vector<std::uint8_t> tail, std::uint32_t offBits = 0) {
    std::vector<std::uint8_t> b;
    auto u16 = [&](unsigned v) {
        b.push_back(v & 0xFF);
        b.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    };
    b.push_back('B');
    b.push_back('M');
    u32(static_cast<std::uint32_t>(54 + tail.size()));
    u32(0);
    u32(offBits ? offBits : 54 + colorsUsed * 4);
    u32(40);
    u32(static_cast<std::uint32_t>(w));
    u32(static_cast<std::uint32_t>(h));
    u16(1);
    u16(static_cast<unsigned>(bits));
    u32(compression);
    u32(0);
    u32(0);
    u32(0);
    u32(colorsUsed);
    u32(0);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

TEST(BmpTest, TopDownRowsAndShortPalette) {
    // 2 x 2 at 8 bits, three-entry table, rows stored top-down (negative height).
    std::vector<std::uint8_t> tail = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, // red, lime, blue
                                      0, 1, 0,   0,                             // top row
                                      2, 0, 0,   0};                            // bottom row
    Bitmap bmp = Load(MakeBmp(2, -2, 8, 0, 3, tail));
    EXPECT_EQ(bmp.GetPalette().size(), 3u);
    EXPECT_EQ(bmp.Pixel(0, 0), clRed);
    EXPECT_EQ(bmp.Pixel(1, 0), clLime);
    EXPECT_EQ(bmp.Pixel(0, 1), clBlue);
    EXPECT_EQ(bmp.Pixel(1, 1), clRed);
}

TEST(BmpTest, Rle4WithDeltaAndAbsoluteRuns) {
    // 7 x 2, 4 bits: bottom row a run of 4 pixels 1,2,1,2 then the absolute pixels 3,4,5; top row:
    // delta right by 2, then a run of 2 fives; end of bitmap.
    std::vector<std::uint8_t> table;
    for (int i = 0; i < 16; ++i) table.insert(table.end(), {std::uint8_t(i * 16), 0, 0, 0});
    std::vector<std::uint8_t> rle = {4, 0x12, 0, 3, 0x34, 0x50, 0, 0,  // run, absolute, end of line
                                     0, 2,    2, 0, 2,    0x55, 0, 1}; // delta (2,0), run, EOB
    table.insert(table.end(), rle.begin(), rle.end());
    Bitmap bmp = Load(MakeBmp(7, 2, 4, 2, 16, table));
    ASSERT_EQ(bmp.Format(), PixelFormat::Bit4);
    const unsigned bottom[7] = {1, 2, 1, 2, 3, 4, 5}, top[7] = {0, 0, 5, 5, 0, 0, 0};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(bmp.RawPixel(x, 1), bottom[x]) << x;
        EXPECT_EQ(bmp.RawPixel(x, 0), top[x]) << x;
    }
}

TEST(BmpTest, BitfieldsOfNoFormatBecomeThirtyTwoBits) {
    // 32 bits with red in the low byte (masks FF, FF00, FF0000): converted, colours kept.
    std::vector<std::uint8_t> tail = {0xFF, 0,  0,  0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, // masks
                                      10,   20, 30, 0}; // r=10 g=20 b=30
    Bitmap bmp = Load(MakeBmp(1, 1, 32, 3, 0, tail, 66));
    EXPECT_EQ(bmp.Format(), PixelFormat::Bit32);
    EXPECT_EQ(bmp.Pixel(0, 0), RGB(10, 20, 30));
}

TEST(BmpTest, MissingColourTableUsesTheFormatsOwnPalette) {
    Bitmap bmp = Load(MakeBmp(8, 1, 1, 0, 0, {0x0F, 0, 0, 0}, 54));
    ASSERT_EQ(bmp.Format(), PixelFormat::Bit1);
    EXPECT_EQ(bmp.Pixel(0, 0), clBlack);
    EXPECT_EQ(bmp.Pixel(7, 0), clWhite);
}

TEST(BmpTest, EmptyStreamGivesEmptyBitmap) {
    Bitmap bmp(3, 3);
    bmp.LoadFromStream({});
    EXPECT_TRUE(bmp.Empty());
}

TEST(BmpTest, SavedBytesFollowTheFileLayout) {
    Bitmap bmp(3, 2, PixelFormat::Bit24);
    bmp.SetPixel(0, 1, RGB(1, 2, 3)); // bottom-left: first pixel stored
    auto b = bmp.SaveToStream();
    ASSERT_EQ(b.size(), 14u + 40u + 2u * 12u);
    EXPECT_EQ(b[10], 54); // pixel offset
    EXPECT_EQ(b[14], 40); // info header size
    EXPECT_EQ(b[28], 24); // bits per pixel
    EXPECT_EQ(b[54], 3);  // blue, green, red
    EXPECT_EQ(b[55], 2);
    EXPECT_EQ(b[56], 1);
    Bitmap b16(1, 1, PixelFormat::Bit16);
    auto f16 = b16.SaveToStream();
    EXPECT_EQ(f16[30], 3); // bit fields
    EXPECT_EQ(f16[54] | (f16[55] << 8), 0xF800);
}

struct BadCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Text = kInvalidBitmapText; // the error's text
};
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<BadCase> BadFiles() {
    auto good = MakeBmp(4, 4, 24, 0, 0, std::vector<std::uint8_t>(48, 0x80));
    std::vector<BadCase> cases;
    cases.push_back({"not_bmp", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    cases.push_back({"one_byte", {'B'}});
    cases.push_back({"header_only", std::vector<std::uint8_t>(good.begin(), good.begin() + 14)});
    cases.push_back({"truncated_info", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)});
    cases.push_back({"truncated_pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 20)});
    cases.push_back({"zero_width", MakeBmp(0, 4, 24, 0, 0, std::vector<std::uint8_t>(48))});
    cases.push_back({"zero_height", MakeBmp(4, 0, 24, 0, 0, std::vector<std::uint8_t>(48))});
    // Pictures past the bitmap limits are refused for their size: complete files of one bit a
    // pixel one pixel past a side's limit among them.
    cases.push_back({"huge_width", MakeBmp(0x7FFFFFFF, 1, 24, 0, 0, std::vector<std::uint8_t>(48)),
                     kTooLargeText});
    cases.push_back({"min_height", MakeBmp(4, INT32_MIN, 24, 0, 0, std::vector<std::uint8_t>(48)),
                     kTooLargeText});
    cases.push_back({"over_side_limit", MakeBmp(65536, 1, 1, 0, 0, std::vector<std::uint8_t>(8192)),
                     kTooLargeText});
    cases.push_back({"over_side_limit_tall",
                     MakeBmp(1, 65536, 1, 0, 0, std::vector<std::uint8_t>(4 * 65536)),
                     kTooLargeText});
    cases.push_back({"over_byte_limit",
                     MakeBmp(30000, 30000, 32, 0, 0, std::vector<std::uint8_t>(48)),
                     kTooLargeText});
    cases.push_back({"bits_7", MakeBmp(4, 4, 7, 0, 0, std::vector<std::uint8_t>(48))});
    cases.push_back({"jpeg_compression", MakeBmp(4, 4, 24, 4, 0, std::vector<std::uint8_t>(48))});
    cases.push_back({"rle8_at_24_bits", MakeBmp(4, 4, 24, 1, 0, std::vector<std::uint8_t>(48))});
    cases.push_back({"bitfields_truncated", MakeBmp(4, 4, 16, 3, 0, {0xFF})});
    // Pixel data said to start at or after the end of the file: none of it is in the file.
    cases.push_back({"offset_past_end",
                     MakeBmp(4, 4, 24, 0, 0, std::vector<std::uint8_t>(48, 0x80), 54 + 48 + 100)});
    cases.push_back(
        {"offset_at_end", MakeBmp(4, 4, 24, 0, 0, std::vector<std::uint8_t>(48, 0x80), 54 + 48)});
    cases.push_back(
        {"rle8_offset_past_end", MakeBmp(2, 1, 8, 1, 0, {2, 1, 0, 1}, 54 + 4 + 0x10000)});
    // Run-length streams that end before their end marker and before the last line.
    cases.push_back({"rle8_without_its_end", MakeBmp(2, 2, 8, 1, 0, {2, 1, 0, 0, 2, 1})});
    cases.push_back({"rle4_cut_in_a_run", MakeBmp(4, 1, 4, 2, 0, {0, 4, 0x12})});
    auto badInfo = good;
    badInfo[14] = 41; // no such header size
    cases.push_back({"info_size_41", badInfo});
    auto hugeInfo = good;
    hugeInfo[17] = 0x7F; // header size far beyond the file
    cases.push_back({"info_size_huge", hugeInfo});
    return cases;
}

class BmpBadFileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BmpBadFileTest, FailsWithItsTextAndLeavesTheBitmapAlone) {
    Bitmap bmp(2, 2, PixelFormat::Bit8);
    try {
        bmp.LoadFromStream(GetParam().Bytes);
        FAIL() << "loaded";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), GetParam().Text);
    }
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Format(), PixelFormat::Bit8);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpBadFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A few bytes that declare a huge picture are refused before its memory is taken: under a limit
// on the address space far below the declared size, the reader still says the file is not valid
// instead of running out of memory. Run in a child process, which the limit binds alone.
TEST(BmpTest, HugeDeclaredPicturesAreRefusedBeforeTheirMemoryIsTaken) {
    if (!RASTO_ADDRESS_LIMITS) GTEST_SKIP() << "no limit of the address space here";
    const std::vector<std::vector<std::uint8_t>> files = {
        MakeBmp(16384, 16384, 24, 0, 0, std::vector<std::uint8_t>(10)), // 64 bytes in all
        MakeBmp(16384, 16384, 8, 1, 0, {255, 1, 0, 0, 255, 1}),         // RLE8 with no end
    };
    for (const auto& file : files) {
        const int status = rasto::test::ExitStatusInChild([&] {
            rasto::test::LimitAddressSpace(256u << 20);
            try {
                Load(file);
            } catch (const Error& e) {
                return std::string(e.what()) == kInvalidBitmapText ? 0 : 1;
            }
            return 2;
        });
        EXPECT_EQ(status, 0) << "1: another error, 2: loaded, 100: no memory";
    }
}

TEST(BmpTest, RleThatRunsPastTheLinesIsCutNotWrapped) {
    // 2 x 1 at 8 bits: one run of 200 pixels, a run of 255 more, then the end of the line.
    std::vector<std::uint8_t> tail(1024, 0);
    tail[0] = tail[4] = 0xFF; // two palette entries (blue, blue)
    std::vector<std::uint8_t> rle = {200, 1, 255, 0, 0, 0};
    tail.insert(tail.end(), rle.begin(), rle.end());
    Bitmap bmp = Load(MakeBmp(2, 1, 8, 1, 256, tail));
    EXPECT_EQ(bmp.RawPixel(0, 0), 1u);
    EXPECT_EQ(bmp.RawPixel(1, 0), 1u);
}

} // namespace
