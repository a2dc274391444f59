/*
 * Checks how bitmaps store, copy, resize and convert their pixels, and how palettes pick the
 * nearest entry. The suites driven by tables run one body for each row of a case table; the others
 * spell out their cases. Expected values come from a second route to the same answer, such as
 * single pixel writes against whole rows or a full search against the matcher. Some tests limit
 * memory or reuse freed memory, and there the order of steps decides what is being tested.
 */
#include "raster/Bitmap.h"
#include "raster/Error.h"
#include "raster/Palettes.h"
#include "support/MemoryCap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

using namespace rasto;

namespace {

// Written and Read differ where the format has too few levels, and the expected values follow
// rounding to the nearest level, not truncation. At 15 bits a blue of 5 is nearer level 1, which
// reads back as 8, than level 0. At 16 bits a blue of 3 goes to level 0, while a red of 128 goes
// to level 16 and reads as 132.
struct FormatCase {
    const char* Name;
    PixelFormat Format;
    TColor Written;
    TColor Read; // what the format holds of it
};

// One colour per format that each format holds only approximately, plus exact ones.
const FormatCase kFormatCases[] = {
    {"Device_exact", PixelFormat::Device, RGB(12, 34, 56), RGB(12, 34, 56)},
    {"Bit32_exact", PixelFormat::Bit32, RGB(200, 100, 1), RGB(200, 100, 1)},
    {"Bit24_exact", PixelFormat::Bit24, RGB(1, 2, 3), RGB(1, 2, 3)},
    {"Bit16_white", PixelFormat::Bit16, clWhite, clWhite},
    {"Bit16_levels", PixelFormat::Bit16, RGB(128, 130, 3), RGB(132, 130, 0)},
    {"Bit15_white", PixelFormat::Bit15, clWhite, clWhite},
    {"Bit15_levels", PixelFormat::Bit15, RGB(128, 130, 5), RGB(132, 132, 8)},
    {"Bit8_named", PixelFormat::Bit8, clMaroon, clMaroon},
    {"Bit8_nearest_cube", PixelFormat::Bit8, RGB(50, 100, 160), RGB(51, 102, 153)},
    {"Bit4_named", PixelFormat::Bit4, clTeal, clTeal},
    {"Bit4_nearest", PixelFormat::Bit4, RGB(250, 10, 5), clRed},
    {"Bit1_dark", PixelFormat::Bit1, RGB(100, 100, 100), clBlack},
    {"Bit1_light", PixelFormat::Bit1, RGB(160, 160, 160), clWhite},
};

// GoogleTest finds this function through the namespace of FormatCase, so it has to stay beside the
// type; without it a failure would print the bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.Name;
}

// The suite runs once for each row of kFormatCases, so tests that use the format alone repeat for
// formats with two rows.
class PixelFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelFormatTest, WriteStoresNearestAndReadGivesIt) {
    const auto& c = GetParam();
    Bitmap bmp(7, 3, c.Format);
    bmp.SetPixel(5, 1, c.Written);
    EXPECT_EQ(bmp.Pixel(5, 1), c.Read);
    // Neighbours untouched (packed formats share bytes between pixels).
    EXPECT_EQ(bmp.Pixel(4, 1), bmp.Pixel(6, 1));
    // Damage done alike to both neighbours would pass the comparison above, so a pixel of another
    // row serves as the reference.
    EXPECT_EQ(bmp.Pixel(4, 1), bmp.Pixel(5, 0));
    // Writing what was read stores the same value again.
    std::uint32_t raw = bmp.RawPixel(5, 1);
    bmp.SetPixel(5, 1, bmp.Pixel(5, 1));
    // For RGB(128, 130, 3) at 16 bits the second write is given 132, 130, 0 and has to land on the
    // same stored levels, 16, 32 and 0.
    EXPECT_EQ(bmp.RawPixel(5, 1), raw);
}

TEST_P(PixelFormatTest, OutsideReadsFullWhiteAndWritesNothing) {
    Bitmap bmp(4, 4, GetParam().Format);
    std::vector<std::uint8_t> before(bmp.Bits(), bmp.Bits() + bmp.ByteSize());
    // The first four pairs lie just one step beyond each edge, as a side of 4 ends at index 3.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {100000, 100000}}) {
        EXPECT_EQ(bmp.Pixel(x, y), 0xFFFFFFFFu);
        bmp.SetPixel(x, y, clRed);
    }
    // At 8 bits a row takes exactly 4 bytes, so an unchecked write to column 4 of row 0 would land
    // in column 0 of row 1; comparing all bytes shows it.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bmp.Bits()));
}

TEST_P(PixelFormatTest, RowsArePaddedToFourBytes) {
    const auto f = GetParam().Format;
    // The widths fall on both sides of byte and four-byte borders: at 1 bit, 9 pixels need 2 bytes
    // and pad to 4, while 33 need 5 and pad to 8.
    for (int w : {1, 2, 3, 5, 9, 33}) {
        Bitmap bmp(w, 2, f);
        EXPECT_EQ(bmp.RowStride() % 4, 0u);
        EXPECT_EQ(bmp.RowStride(), RowBytes(w, BitsPerPixel(f)));
        // The difference is positive, which also fixes that rows lie in memory from the top down
        // with nothing between them.
        EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), static_cast<std::ptrdiff_t>(bmp.RowStride()));
    }
}

TEST_P(PixelFormatTest, RowReadAndWriteMatchPixelAccess) {
    const auto f = GetParam().Format;
    // Thirteen pixels end inside a byte at 1 bit and at 4 bits, so the row functions have to deal
    // with a partly used last byte.
    Bitmap bmp(13, 2, f);
    std::vector<TColor> in(13), out(13);
    // With x at most 12 the parts stay within a byte: red reaches 228, green falls to 171 and blue
    // reaches 36.
    for (int x = 0; x < 13; ++x) in[x] = RGB(x * 19, 255 - x * 7, x * 3);
    bmp.WriteRow(1, in.data());
    bmp.ReadRow(1, out.data());
    // The second picture gives the expected colours through SetPixel, including whatever rounding
    // the format makes.
    Bitmap single(13, 2, f);
    for (int x = 0; x < 13; ++x) {
        single.SetPixel(x, 1, in[x]);
        EXPECT_EQ(out[x], single.Pixel(x, 1)) << "x=" << x;
    }
}

// The generated names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BitmapTest, NewWithoutFormatIsDeviceAndWhite) {
    Bitmap bmp(3, 2);
    EXPECT_EQ(bmp.Format(), PixelFormat::Device);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.Pixel(x, y), clWhite);
    Bitmap empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Format(), PixelFormat::Device);
}

TEST(BitmapTest, RowZeroIsTopAndRowsOutsideFail) {
    Bitmap bmp(2, 3, PixelFormat::Bit24);
    bmp.SetPixel(1, 0, RGB(10, 20, 30));
    const std::uint8_t* top = bmp.ScanLine(0);
    // Pixel 1 starts at byte 3, since each pixel takes 3 bytes at 24 bits.
    EXPECT_EQ(top[3], 30); // blue, green, red
    EXPECT_EQ(top[4], 20);
    EXPECT_EQ(top[5], 10);
    for (int y : {-1, 3}) {
        try {
            bmp.ScanLine(y);
            // FAIL returns from the test, so a row that is wrongly accepted ends it here.
            FAIL() << "row " << y;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
    }
    // With a height of 0 even row 0 is out of range, though the width is not 0.
    Bitmap noRows(5, 0, PixelFormat::Bit24);
    EXPECT_THROW(noRows.ScanLine(0), Error);
}

TEST(BitmapTest, CopiesAreIndependentAndAssignKeepsDrawingState) {
    Bitmap a(4, 4, PixelFormat::Bit8);
    a.State().Pen.Width = 7;
    // Copy construction takes the drawing state along, unlike Assign below, which leaves the
    // target its own.
    Bitmap b = a;
    b.SetPixel(0, 0, clRed);
    EXPECT_NE(a.Pixel(0, 0), b.Pixel(0, 0));
    EXPECT_EQ(b.State().Pen.Width, 7);

    Bitmap doc(2, 2);
    doc.State().Pen.Width = 10;
    doc.Assign(b);
    EXPECT_TRUE(SamePicture(doc, b));
    EXPECT_EQ(doc.State().Pen.Width, 10);
    // If the two shared their pixels, this write would show in b as well.
    doc.SetPixel(1, 1, clBlue);
    EXPECT_NE(b.Pixel(1, 1), clBlue);
}

TEST(BitmapTest, FreshDrawingState) {
    Bitmap bmp(1, 1);
    const DrawState& s = bmp.State();
    EXPECT_EQ(s.Pen.Color, clBlack);
    EXPECT_EQ(s.Pen.Width, 1);
    EXPECT_EQ(s.Pen.Style, PenStyle::Solid);
    EXPECT_EQ(s.Pen.Mode, PenMode::Copy);
    EXPECT_EQ(s.Brush.Color, clWhite);
    EXPECT_EQ(s.Brush.Style, BrushStyle::Solid);
}

TEST(BitmapTest, SetSizeKeepsFormatOverlapAndWhitensTheRest) {
    for (PixelFormat f : {PixelFormat::Bit1, PixelFormat::Bit4, PixelFormat::Bit8,
                          PixelFormat::Bit16, PixelFormat::Bit24, PixelFormat::Device}) {
        Bitmap bmp(5, 3, f);
        // Black everywhere first, so that white found outside the old area can only come from
        // SetSize.
        FillBitmap(bmp, clBlack);
        bmp.SetPixel(4, 2, clWhite);
        bmp.SetSize(9, 4);
        EXPECT_EQ(bmp.Format(), f);
        EXPECT_EQ(bmp.Width(), 9);
        EXPECT_EQ(bmp.Pixel(3, 2), clBlack) << FormatName(f);
        EXPECT_EQ(bmp.Pixel(4, 2), clWhite) << FormatName(f);
        // At 1 bit the new pixel 5 lies in the same byte as the old pixels 0 to 4, and at 4 bits
        // it shares a byte with pixel 4, so whitening has to work within a byte that holds kept
        // pixels.
        EXPECT_EQ(bmp.Pixel(5, 0), clWhite) << FormatName(f);
        EXPECT_EQ(bmp.Pixel(0, 3), clWhite) << FormatName(f);
        bmp.SetSize(2, 1);
        EXPECT_EQ(bmp.Pixel(1, 0), clBlack) << FormatName(f);
    }
}

// A side may be 65535 pixels and the pixels 1 GiB, whichever comes first.
TEST(BitmapTest, LimitsOfASideAndOfThePixelBytes) {
    const struct {
        // The sides are 64 bits wide so that a value such as 2^40 reaches the check whole; cut to
        // 32 bits it would become 0, and a side of 0 is accepted.
        std::int64_t Width, Height;
        int Bits;
        bool Fits;
    } cases[] = {
        {65535, 1, 32, true},
        {1, 65535, 32, true},
        {65536, 1, 1, false},
        {1, 65536, 1, false},
        {65535, 65535, 1, true},
        {65535, 65535, 4, false},
        {65535, 16384, 8, true},
        {65535, 16385, 8, false},
        {16384, 16384, 32, true},
        {16384, 16385, 32, false},
        {-1, 1, 1, false},
        {0, 65535, 32, true},
        {std::int64_t(1) << 40, 1, 1, false},
    };
    // The byte limit itself is allowed: 16384 pixels of 4 bytes make rows of 65536 bytes, and
    // 16384 such rows are exactly 2^30 bytes. One more row is refused.
    for (const auto& c : cases)
        EXPECT_EQ(FitsImageLimits(c.Width, c.Height, c.Bits), c.Fits)
            << c.Width << " x " << c.Height << " at " << c.Bits;
}

// In every format a picture of the longest side holds its last pixel where it belongs; one pixel
// longer, or over the bytes, is refused before anything is allocated, with the text of a want of
// memory: under a cap far below the picture's size it still fails with that text.
TEST(BitmapTest, LongestSidesInEveryFormatAndRefusalsBeforeAllocation) {
    for (PixelFormat f :
         {PixelFormat::Device, PixelFormat::Bit1, PixelFormat::Bit4, PixelFormat::Bit8,
          PixelFormat::Bit15, PixelFormat::Bit16, PixelFormat::Bit24, PixelFormat::Bit32}) {
        SCOPED_TRACE(FormatName(f));
        for (auto [w, h] : {std::pair{kMaxImageSide, 1}, std::pair{1, kMaxImageSide}}) {
            Bitmap b(w, h, f);
            // The fill gives a known white background, so the single black pixel below can be told
            // from its neighbour in every format.
            FillBitmap(b, clWhite);
            EXPECT_EQ(b.RowStride(), RowBytes(w, b.BitsPerPixel()));
            EXPECT_EQ(b.ByteSize(), b.RowStride() * std::size_t(h));
            b.SetPixel(w - 1, h - 1, clBlack);
            EXPECT_EQ(b.Pixel(w - 1, h - 1), clBlack);
            // The neighbour is one step back along the long side; the side of length 1 stays at
            // index 0.
            EXPECT_EQ(b.Pixel(w == 1 ? 0 : w - 2, h == 1 ? 0 : h - 2), clWhite);
            EXPECT_EQ(b.Pixel(w, h - 1), 0xFFFFFFFFu);
            EXPECT_EQ(b.Pixel(w - 1, h), 0xFFFFFFFFu);
        }
        // The cap comes after the valid pictures are made. With both sides one too long, even 1
        // bit a pixel needs 512 MiB, far over it. A picture with one side too long is at most
        // about 256 KiB and would fit, so there the side limit alone has to refuse it.
        MemoryCap cap(16u << 20);
        for (auto [w, h] : {std::pair{kMaxImageSide + 1, 1}, std::pair{1, kMaxImageSide + 1},
                            std::pair{kMaxImageSide + 1, kMaxImageSide + 1}}) {
            try {
                Bitmap b(w, h, f);
                ADD_FAILURE() << w << " x " << h << " made";
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), kTooLargeText) << w << " x " << h;
            }
        }
    }
    // Both sides are within the side limit here, so it is the number of bytes that refuses the
    // picture.
    EXPECT_THROW(Bitmap(30000, 30000, PixelFormat::Bit32), Error); // 3.6 GB
}

// Memory that held other bytes (every one 0xA5, then freed) is taken again by the next picture,
// from the heap or as a kept mapping of the same size, shrunk or grown: a picture made there
// holds what it promises, each pixel's value and zero bits after the last pixel of each row.
struct ReuseCase {
    const char* Name;
    int Width, Height;
    PixelFormat Format;
    // The way of making the picture under test: a constructor with a format, one without, or
    // growth through SetSize.
    Bitmap (*Make)(int width, int height, PixelFormat format);
    bool White;     // else every value 0
    int UsedHeight; // of the picture freed before, as wide and in the same format
};

Bitmap MadeZero(int w, int h, PixelFormat f) {
    return Bitmap(w, h, f);
}
// The format is ignored because this constructor chooses Device itself. Table rows using this
// function must therefore name Device, or the picture freed before would have another row size.
Bitmap MadeWhite(int w, int h, PixelFormat) {
    return Bitmap(w, h);
}
// The start of 3 x 2 is smaller than any size in the table, so SetSize has to fill rows that are
// mostly new, including the bits after their last pixel.
Bitmap GrownWhite(int w, int h, PixelFormat f) {
    Bitmap b(3, 2, f);
    FillBitmap(b, clBlack);
    b.SetSize(w, h);
    FillBitmap(b, clWhite); // the three black pixels too: the rows' padding is what is checked
    return b;
}

// The Heap rows need less than 100 KB and the Mapped rows more than 4 MB. Shrunk and Grown compare
// the new picture with the freed one, which is taller or shorter. The odd widths of the resized
// cases leave padding: 1001 pixels at 1 bit sit in a row of 128 bytes, which leaves 23 bits over.
const ReuseCase kReuseCases[] = {
    {"ZeroHeap", 100, 60, PixelFormat::Device, MadeZero, false, 60},
    {"ZeroHeapOddWidth", 99, 70, PixelFormat::Bit24, MadeZero, false, 70},
    {"ZeroMapped", 1200, 1000, PixelFormat::Bit32, MadeZero, false, 1000},
    {"ZeroMappedShrunk", 1200, 1000, PixelFormat::Device, MadeZero, false, 1300},
    {"ZeroMappedGrown", 1200, 1300, PixelFormat::Device, MadeZero, false, 1000},
    {"WhiteHeap", 90, 60, PixelFormat::Device, MadeWhite, true, 60},
    {"WhiteMapped", 1100, 1000, PixelFormat::Device, MadeWhite, true, 1000},
    {"WhiteMappedGrown", 1100, 1200, PixelFormat::Device, MadeWhite, true, 1000},
    {"ResizedOneBitPaddedHeap", 1001, 150, PixelFormat::Bit1, GrownWhite, true, 150},
    {"ResizedFourBitsPaddedHeap", 901, 100, PixelFormat::Bit4, GrownWhite, true, 100},
    {"ResizedTwentyFourBitsPaddedHeap", 301, 100, PixelFormat::Bit24, GrownWhite, true, 100},
    {"ResizedOneBitPaddedMapped", 30001, 1500, PixelFormat::Bit1, GrownWhite, true, 1500},
    {"ResizedFourBitsPaddedMappedShrunk", 9001, 1000, PixelFormat::Bit4, GrownWhite, true, 1100},
};

void PrintTo(const ReuseCase& c, std::ostream* os) {
    *os << c.Name;
}

// The bits of row y after its last pixel, all zero.
bool PaddingIsZero(const Bitmap& b, int y) {
    const std::uint8_t* row = b.ScanLine(y);
    // Counted in bits, since the last pixel may end inside a byte. For 1001 pixels at 1 bit the
    // loop covers bits 1001 to 1023; the first is in byte 125 under mask 0x40, as bit 0 of a row
    // is the highest bit of its first byte.
    const std::size_t used = static_cast<std::size_t>(b.Width()) * b.BitsPerPixel();
    for (std::size_t bit = used; bit < b.RowStride() * 8; ++bit)
        if (row[bit / 8] & (0x80u >> (bit % 8))) return false;
    return true;
}

class PixelMemoryTest : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(PixelMemoryTest, APictureInMemoryUsedBeforeHoldsWhatItPromises) {
    const ReuseCase& c = GetParam();
    // Memory kept from earlier tests could otherwise be handed to the new picture in place of the
    // block marked below.
    ReleaseKeptPixelMemory();
    {
        // The picture lives in its own block so that its memory is given back before the next one
        // is made. Nothing that allocates should come between the two.
        Bitmap used = Bitmap::Unfilled(c.Width, c.UsedHeight, c.Format);
        // 0xA5 has set and clear bits in both halves of the byte, so left-over bytes differ from
        // zero and from all ones, even at 1 and 4 bits a pixel.
        std::fill(used.Bits(), used.Bits() + used.ByteSize(), std::uint8_t{0xA5});
    }
    const Bitmap made = c.Make(c.Width, c.Height, c.Format);
    ASSERT_EQ(made.ByteSize(), made.RowStride() * static_cast<std::size_t>(c.Height));
    // The comparison uses stored values, not colours, so PixelValue turns white into what this
    // format holds for it.
    const std::uint32_t value = c.White ? made.PixelValue(clWhite) : 0;
    // Mistakes are counted instead of reported one by one, as the largest case has about 45
    // million pixels.
    int wrongPixels = 0, wrongPaddings = 0;
    for (int y = 0; y < made.Height(); ++y) {
        for (int x = 0; x < made.Width(); ++x) wrongPixels += made.RawPixel(x, y) != value;
        wrongPaddings += !PaddingIsZero(made, y);
    }
    EXPECT_EQ(wrongPixels, 0);
    EXPECT_EQ(wrongPaddings, 0);
}

// A copy that finds no memory for its bytes leaves its target empty, never of a size it holds no
// bytes for, and keeps the target's drawing state; the target takes a picture again afterwards.
TEST(PixelMemoryTest, ACopyWithoutMemoryLeavesItsTargetEmpty) {
    // Made before any cap is set, so that only the copies below can run out of memory.
    const Bitmap large(3000, 2000, PixelFormat::Device); // 24 MB
    const struct {
        const char* Name;
        void (*Copy)(const Bitmap& from, Bitmap& to);
    } copies[] = {
        {"Assign", [](const Bitmap& from, Bitmap& to) { to.Assign(from); }},
        {"ConvertInto",
         [](const Bitmap& from, Bitmap& to) { from.ConvertInto(PixelFormat::Bit32, to); }},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.Name);
        Bitmap target(10, 10, PixelFormat::Bit8);
        // Red differs from the black of a fresh pen, so a drawing state that was reset would show.
        target.State().Pen.Color = clRed;
        {
            // 8 MiB is well below the 24 MB either copy needs. The size is within the picture
            // limits, so the failure is std::bad_alloc and not the Error for pictures that are too
            // large.
            MemoryCap cap(8u << 20);
            EXPECT_THROW(c.Copy(large, target), std::bad_alloc);
        }
        EXPECT_TRUE(target.Empty());
        EXPECT_EQ(target.Width(), 0);
        EXPECT_EQ(target.Height(), 0);
        EXPECT_EQ(target.ByteSize(), 0u);
        EXPECT_EQ(target.State().Pen.Color, clRed);
        // The cap has gone out of scope here, and the emptied target must accept a picture like
        // any other.
        c.Copy(Bitmap(5, 4, PixelFormat::Device), target);
        EXPECT_EQ(target.Width(), 5);
        EXPECT_EQ(target.ByteSize(), target.RowStride() * 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixelMemoryTest, ::testing::ValuesIn(kReuseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A copy assigned to a picture whose memory is larger goes into that memory: the same picture,
// and the target's old bytes past the copy's end play no part.
TEST(PixelMemoryTest, ACopyIntoALargerPictureIsTheSamePicture) {
    for (auto [w, h] : {std::pair{40, 30}, std::pair{1200, 1000}}) {
        Bitmap source(w, h, PixelFormat::Bit24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) source.SetPixel(x, y, RGB(x % 256, y % 256, (x + y) % 7));
        Bitmap target(w + 7, h + 5, PixelFormat::Device);
        // Red marks the old bytes, so any that are taken for part of the copy differ from the
        // source.
        FillBitmap(target, clRed);
        target.Assign(source);
        // The size has to be that of the copy, not of the memory behind it: at 40 x 30 that is 120
        // * 30 = 3600 bytes, while the target held 188 * 35 = 6580.
        EXPECT_EQ(target.ByteSize(), source.ByteSize());
        EXPECT_TRUE(SamePicture(target, source)) << w << " x " << h;
        EXPECT_TRUE(std::equal(source.Bits(), source.Bits() + source.ByteSize(), target.Bits()));
    }
}

TEST(PaletteTest, HalftoneHoldsCubeAndNamedColoursOnce) {
    const auto& p = HalftonePalette();
    ASSERT_EQ(p.size(), 256u);
    // A set drops duplicates, so 256 members left means that no colour occurs twice.
    std::set<TColor> unique(p.begin(), p.end());
    EXPECT_EQ(unique.size(), 256u);
    // Steps of 51 give the six levels 0, 51, 102, 153, 204 and 255, which make 216 colours.
    for (unsigned r = 0; r <= 255; r += 51)
        for (unsigned g = 0; g <= 255; g += 51)
            for (unsigned b = 0; b <= 255; b += 51) EXPECT_TRUE(unique.count(RGB(r, g, b)));
    for (const auto& n : kNamedColors) EXPECT_TRUE(unique.count(n.Color)) << n.Name;
}

TEST(PaletteTest, MatcherAgreesWithAFullSearch) {
    std::vector<TColor> odd;
    for (unsigned i = 0; i < 37; ++i) odd.push_back(RGB(i * 97 % 256, i * 53 % 256, i * 181 % 256));
    odd.push_back(odd[5]); // a repeated entry: the lower index must win
    for (const auto* palette : {&HalftonePalette(), &SystemPalette16(), &BlackWhitePalette(),
                                static_cast<const std::vector<TColor>*>(&odd)}) {
        PaletteMatcher m(*palette);
        std::uint32_t seed = 12345;
        for (int n = 0; n < 20000; ++n) {
            // The unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same colours
            // on each run. The shift drops the low 8 bits, the least random ones of such a
            // generator, and leaves a 24-bit colour.
            seed = seed * 1664525u + 1013904223u;
            TColor c = seed >> 8;
            std::size_t best = 0;
            // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
            // entry is always taken.
            int bestDist = 1 << 30;
            for (std::size_t i = 0; i < palette->size(); ++i) {
                int dr = int(GetRValue(c)) - int(GetRValue((*palette)[i]));
                int dg = int(GetGValue(c)) - int(GetGValue((*palette)[i]));
                int db = int(GetBValue(c)) - int(GetBValue((*palette)[i]));
                int d = dr * dr + dg * dg + db * db;
                // The strict comparison keeps the earlier entry on a tie, which is the rule the
                // matcher is held to.
                if (d < bestDist) bestDist = d, best = i;
            }
            ASSERT_EQ(m.Match(c), best) << std::hex << c;
        }
    }
}

TEST(PaletteTest, SystemPaletteOrder) {
    // Comparing vectors fixes the positions too: clSilver stands at index 7, before clGray at 8.
    const std::vector<TColor> expected{clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                                       clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                                       clBlue,  clFuchsia, clAqua,  clWhite};
    EXPECT_EQ(SystemPalette16(), expected);
}

TEST(ConversionTest, NamedColoursSurviveEveryIndexedAndDirectFormat) {
    for (const auto& n : kNamedColors)
        for (PixelFormat f :
             {PixelFormat::Bit8, PixelFormat::Bit4, PixelFormat::Bit24, PixelFormat::Bit32}) {
            // Made without a format, so each conversion starts from Device pixels.
            Bitmap bmp(3, 2);
            FillBitmap(bmp, n.Color);
            bmp.SetPixelFormat(f);
            EXPECT_EQ(bmp.Pixel(2, 1), n.Color) << n.Name << " at " << FormatName(f);
        }
}

TEST(ConversionTest, ToEightBitsLeavesOnlyHalftoneColoursAndUpKeepsThem) {
    // Red and green together differ for every pixel, so the picture has 4096 colours and cannot
    // pass into 256 entries unchanged.
    Bitmap photo(64, 64, PixelFormat::Bit24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) photo.SetPixel(x, y, RGB(x * 4, y * 4, (x * y) & 0xFF));
    Bitmap eight = photo;
    eight.SetPixelFormat(PixelFormat::Bit8);
    EXPECT_EQ(eight.GetPalette(), HalftonePalette());
    std::set<TColor> halftone(HalftonePalette().begin(), HalftonePalette().end());
    Bitmap back = eight;
    back.SetPixelFormat(PixelFormat::Bit24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_TRUE(halftone.count(eight.Pixel(x, y)));
            // 24 bits hold any palette colour exactly, so going back up may not alter a pixel.
            ASSERT_EQ(back.Pixel(x, y), eight.Pixel(x, y));
        }
}

TEST(ConversionTest, DeviceAndThirtyTwoAreDistinctFormatsWithTheSamePixels) {
    Bitmap bmp(2, 2);
    bmp.SetPixel(1, 1, RGB(9, 8, 7));
    bmp.SetPixelFormat(PixelFormat::Bit32);
    EXPECT_EQ(bmp.Format(), PixelFormat::Bit32);
    EXPECT_EQ(bmp.Pixel(1, 1), RGB(9, 8, 7));
    bmp.SetPixelFormat(PixelFormat::Device);
    EXPECT_EQ(bmp.Format(), PixelFormat::Device);
    EXPECT_EQ(bmp.Pixel(0, 0), clWhite);
}

TEST(ConversionTest, OneBitFromAnyFormatIsBlackAndWhite) {
    Bitmap bmp(2, 1, PixelFormat::Bit24);
    // By squared distance red is 65025 from black and 130050 from white; for yellow it is the
    // other way round.
    bmp.SetPixel(0, 0, clRed);    // dark: nearer black
    bmp.SetPixel(1, 0, clYellow); // light: nearer white
    bmp.SetPixelFormat(PixelFormat::Bit1);
    EXPECT_EQ(bmp.GetPalette(), BlackWhitePalette());
    EXPECT_EQ(bmp.Pixel(0, 0), clBlack);
    EXPECT_EQ(bmp.Pixel(1, 0), clWhite);
}

TEST(ConversionTest, SixteenBitLevelsRoundTripExactly) {
    // Every 5- and 6-bit level reads back as a value that converts to the same level.
    for (unsigned l = 0; l < 32; ++l) EXPECT_EQ(To5(From5(l)), l);
    for (unsigned l = 0; l < 64; ++l) EXPECT_EQ(To6(From6(l)), l);
    Bitmap bmp(1, 1, PixelFormat::Bit16);
    bmp.SetPixel(0, 0, RGB(255, 0, 255));
    // Red at level 31 fills the top five bits, 0xF800, green adds nothing, and blue at level 31
    // adds 0x1F.
    EXPECT_EQ(bmp.RawPixel(0, 0), 0xF81Fu);
    Bitmap b15(1, 1, PixelFormat::Bit15);
    b15.SetPixel(0, 0, clWhite);
    // Three levels of 31 fill 15 bits, and the top bit of the 16 stays clear.
    EXPECT_EQ(b15.RawPixel(0, 0), 0x7FFFu);
}

TEST(ColorTest, NamesAndHexText) {
    EXPECT_EQ(ColorToString(clWhite), "clWhite");
    EXPECT_EQ(ColorToString(clRed), "clRed");
    // A colour without a name is written as eight hex digits with red in the lowest byte, so 1, 2,
    // 3 comes out as 03, 02, 01 after the leading 00.
    EXPECT_EQ(ColorToString(RGB(1, 2, 3)), "$00030201");
    EXPECT_EQ(clMaroon, 0x000080u);
    EXPECT_EQ(clBlue, 0xFF0000u);
}

} // namespace
