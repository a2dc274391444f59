#include "FormatTestSupport.h"

#include "document/Files.h"
#include "formats/Pcxctrl.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>

using namespace rasto;
using namespace rasto::test;

namespace {

// A PCX file made in code: a 128-byte header, the encoded data and, when given, the trailing
// palette after its marker byte.
struct PcxFile {
    std::uint8_t Version = 5;
    std::uint8_t BitsPerPixel = 8;
    std::uint8_t Planes = 1;
    std::int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    std::int16_t BytesPerLine = 0;
    std::array<TColor, 16> HeaderPalette{};
    std::vector<std::uint8_t> Data;
    std::optional<std::vector<TColor>> Palette; // 256 entries
    std::uint8_t Marker = 12;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> b(128, 0);
        auto put16 = [&b](std::size_t at, std::int16_t v) {
            b[at] = static_cast<std::uint8_t>(v);
            b[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        };
        b[0] = 10;
        b[1] = Version;
        b[2] = 1;
        b[3] = BitsPerPixel;
        put16(4, XMin);
        put16(6, YMin);
        put16(8, XMax);
        put16(10, YMax);
        for (int i = 0; i < 16; ++i) {
            b[16 + 3 * i] = static_cast<std::uint8_t>(GetRValue(HeaderPalette[i]));
            b[17 + 3 * i] = static_cast<std::uint8_t>(GetGValue(HeaderPalette[i]));
            b[18 + 3 * i] = static_cast<std::uint8_t>(GetBValue(HeaderPalette[i]));
        }
        b[65] = Planes;
        put16(66, BytesPerLine);
        b.reserve(b.size() + Data.size() + 769);
        b.insert(b.end(), Data.begin(), Data.end());
        if (Palette) {
            b.push_back(Marker);
            for (TColor c : *Palette) {
                b.push_back(static_cast<std::uint8_t>(GetRValue(c)));
                b.push_back(static_cast<std::uint8_t>(GetGValue(c)));
                b.push_back(static_cast<std::uint8_t>(GetBValue(c)));
            }
        }
        return b;
    }
};

// Entry i is a colour no other entry has.
std::vector<TColor> DistinctPalette() {
    std::vector<TColor> p;
    for (unsigned i = 0; i < 256; ++i) p.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
    return p;
}

// 8 bits, one plane, a window of width x height at 0, 0.
PcxFile File256(int width, int height, int bytesPerLine, std::vector<std::uint8_t> data) {
    PcxFile f;
    f.XMax = static_cast<std::int16_t>(width - 1);
    f.YMax = static_cast<std::int16_t>(height - 1);
    f.BytesPerLine = static_cast<std::int16_t>(bytesPerLine);
    f.Data = std::move(data);
    f.Palette = DistinctPalette();
    return f;
}

Bitmap LoadPcx(const std::vector<std::uint8_t>& bytes) {
    TPCXBitmap pcx;
    pcx.LoadFromStream(bytes);
    return pcx.TakePicture();
}

// Literal bytes only go up to 0xBF; larger values as runs of one.
std::vector<std::uint8_t> Literal(const std::vector<std::uint8_t>& values) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t v : values) {
        if (v >= 0xC0) out.push_back(0xC1);
        out.push_back(v);
    }
    return out;
}

struct PcxFixture {
    const char* File;
    PixelFormat Format;
};
void PrintTo(const PcxFixture& c, std::ostream* os) {
    *os << c.File;
}

class PcxFixtureTest : public ::testing::TestWithParam<PcxFixture> {};

TEST_P(PcxFixtureTest, MatchesNetpbmDecodingAndOpensInTheDeviceFormat) {
    const auto& c = GetParam();
    std::string base = std::string("pcx/") + c.File;
    auto bytes = ReadData(base + ".pcx");
    Pnm ref = ReadPnm(base + ".ref.ppm");
    Bitmap pcx = LoadPcx(bytes);
    EXPECT_EQ(pcx.Format(), c.Format);
    EXPECT_EQ(FirstDifference(pcx, ref), "");
    Bitmap opened = DecodePicture(FileKind::Pcx, bytes);
    EXPECT_EQ(opened.Format(), PixelFormat::Device);
    EXPECT_EQ(FirstDifference(opened, ref), "");
}

INSTANTIATE_TEST_SUITE_P(Files, PcxFixtureTest,
                         ::testing::Values(PcxFixture{"pcx256", PixelFormat::Bit8},
                                           PcxFixture{"pcx16", PixelFormat::Bit4}),
                         [](const auto& info) { return std::string(info.param.File); });

TEST(PcxReader, FirstLineIsTheTopRowAndTheWindowGivesTheSize) {
    PcxFile f =
        File256(1, 1, 10, Literal({0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                   15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    f.XMin = 10;
    f.XMax = 19;
    f.YMin = -5;
    f.YMax = -3;
    Bitmap pcx = LoadPcx(f.Bytes());
    ASSERT_EQ(pcx.Width(), 10);
    ASSERT_EQ(pcx.Height(), 3);
    EXPECT_EQ(pcx.GetPalette(), DistinctPalette());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(pcx.RawPixel(x, y), unsigned(10 * y + x));
}

TEST(PcxReader, LinesLongerThanTheWidthAreNotSheared) {
    // 9 pixels a line in lines of 16 bytes: the bytes past the width are skipped, so every row
    // starts with its own first pixel.
    std::vector<std::uint8_t> values;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) values.push_back(static_cast<std::uint8_t>(y * 16 + x));
    Bitmap pcx = LoadPcx(File256(9, 4, 16, Literal(values)).Bytes());
    ASSERT_EQ(pcx.Width(), 9);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(pcx.RawPixel(x, y), unsigned(y * 16 + x)) << x << y;
}

TEST(PcxReader, RunsWriteTheirValueAndStopAtTheEndOfTheLine) {
    // Line 0: C1 C8 (one 0xC8), C0 33 (nothing), C6 07 (six 7s, cut after three).
    // Line 1: 05, C2 09, 06.
    Bitmap pcx = LoadPcx(
        File256(4, 2, 4, {0xC1, 0xC8, 0xC0, 0x33, 0xC6, 0x07, 0x05, 0xC2, 0x09, 0x06}).Bytes());
    const unsigned want[2][4] = {{0xC8, 7, 7, 7}, {5, 9, 9, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pcx.RawPixel(x, y), want[y][x]) << x << y;
}

TEST(PcxReader, RunSplitAcrossTwoBufferFillsIsWhole) {
    // The data is read 1024 bytes at a time: byte 1023 is a run's count, 1024 its value.
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 1023; ++i) data.push_back(static_cast<std::uint8_t>(i % 150));
    data.insert(data.end(), {0xC5, 0x77, 0x01});
    Bitmap pcx = LoadPcx(File256(1029, 1, 1029, data).Bytes());
    for (int x = 0; x < 1023; ++x) ASSERT_EQ(pcx.RawPixel(x, 0), unsigned(x % 150)) << x;
    for (int x = 1023; x < 1028; ++x) EXPECT_EQ(pcx.RawPixel(x, 0), 0x77u) << x;
    EXPECT_EQ(pcx.RawPixel(1028, 0), 1u);
}

TEST(PcxReader, SixteenColoursPackFourPlanesAndTakeTheHeaderPalette) {
    const unsigned index[9] = {1, 2, 4, 8, 15, 0, 9, 6, 13};
    // Plane k holds bit k of each pixel's index, the leftmost pixel in the top bit.
    std::vector<std::uint8_t> planes(8, 0); // 2 bytes a plane
    for (int x = 0; x < 9; ++x)
        for (int k = 0; k < 4; ++k)
            if (index[x] >> k & 1) planes[2 * k + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    PcxFile f;
    f.Version = 0; // "no palette" by its version: the header's colour map is used all the same
    f.BitsPerPixel = 1;
    f.Planes = 4;
    f.XMax = 8;
    f.YMax = 1;
    f.BytesPerLine = 2;
    for (int i = 0; i < 16; ++i) f.HeaderPalette[i] = RGB(i * 16, 255 - i * 16, i == 9 ? 200 : i);
    f.Data = Literal(planes);
    auto line1 = Literal({0xFF, 0, 0, 0, 0, 0, 0, 0}); // row 1: index 1 for x < 8, then 0
    f.Data.insert(f.Data.end(), line1.begin(), line1.end());
    Bitmap pcx = LoadPcx(f.Bytes());
    ASSERT_EQ(pcx.Format(), PixelFormat::Bit4);
    ASSERT_EQ(pcx.Width(), 9);
    ASSERT_EQ(pcx.GetPalette().size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pcx.GetPalette()[i], f.HeaderPalette[i]);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(pcx.RawPixel(x, 0), index[x]) << x;
        EXPECT_EQ(pcx.RawPixel(x, 1), x < 8 ? 1u : 0u) << x;
    }
}

TEST(PcxReader, PaletteIsTheLast768BytesAfterTheMarker) {
    // Bytes between the pixel data and the palette do not matter: it is found from the end.
    PcxFile f = File256(2, 1, 2, {3, 0xC1, 250, 12, 0, 0, 0, 12});
    Bitmap pcx = LoadPcx(f.Bytes());
    EXPECT_EQ(pcx.Pixel(0, 0), DistinctPalette()[3]);
    EXPECT_EQ(pcx.Pixel(1, 0), DistinctPalette()[250]);
}

TEST(PcxReader, MissingPaletteMarkerGivesBlack) {
    PcxFile f = File256(2, 1, 2, {3, 4});
    f.Marker = 13;
    Bitmap opened = DecodePicture(FileKind::Pcx, f.Bytes());
    EXPECT_EQ(opened.Pixel(0, 0), clBlack);
    EXPECT_EQ(opened.Pixel(1, 0), clBlack);
}

// Hostile and broken files: each either fails with the invalid-bitmap error or opens with the
// size given, its pixels past the data zero (palette entry 0).
struct Hostile {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    int Width = -1, Height = -1; // -1: must fail
    int DecodedRows = 0;         // rows that hold data; the rest must be index 0
};
void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<Hostile> HostileFiles() {
    std::vector<Hostile> v;
    auto add = [&v](const char* name, PcxFile f, int w = -1, int h = -1, int rows = 0) {
        v.push_back({name, f.Bytes(), w, h, rows});
    };
    // Without the trailing palette, so that nothing follows the data.
    auto bare = [](PcxFile f) {
        f.Palette.reset();
        return f;
    };
    auto ramp = [](int n) {
        std::vector<std::uint8_t> d;
        for (int i = 0; i < n; ++i) d.push_back(static_cast<std::uint8_t>(1 + i % 100));
        return d;
    };
    PcxFile f = File256(4, 4, 4, ramp(16));
    f.XMin = 5;
    add("XMaxBelowXMin", f);
    f = File256(4, 4, 4, ramp(16));
    f.YMin = 4;
    add("YMaxBelowYMin", f);
    f = File256(4, 4, 4, ramp(16));
    f.XMin = -32768;
    f.XMax = 32767;
    f.BytesPerLine = 32767;
    add("WindowWiderThanTheLimit", f);
    f = File256(4, 4, 4, ramp(16));
    f.XMax = 32767;
    f.YMax = 32767;
    f.BytesPerLine = 32767;
    add("WindowTallerThanTheLimit", f);
    // Within the limits as an 8-bit picture, four times over them as the opened picture.
    f = File256(4, 4, 4, ramp(16));
    f.XMax = 32766;
    f.YMax = 32766;
    f.BytesPerLine = 32767;
    add("WindowTooLargeToOpen", f);
    add("BytesPerLineZero", File256(4, 4, 0, ramp(16)));
    add("BytesPerLineNegative", File256(4, 4, -4, ramp(16)));
    add("BytesPerLineTooSmall", File256(10, 2, 9, ramp(20)));
    f = File256(9, 1, 1, ramp(4));
    f.BitsPerPixel = 1;
    f.Planes = 4;
    add("PlaneLineTooSmall", f);
    f = File256(4, 4, 4, ramp(16));
    f.Planes = 3;
    add("ThreePlanes", f);
    add("DataEndsAfterOneLine", bare(File256(4, 3, 4, ramp(4))), 4, 3, 1);
    add("NoDataAtAll", bare(File256(5, 3, 6, {})), 5, 3, 0);
    std::vector<std::uint8_t> empties;
    for (int i = 0; i < 4000; ++i) empties.insert(empties.end(), {0xC0, 0x11});
    add("OnlyEmptyRuns", bare(File256(3, 2, 3, empties)), 3, 2, 0);
    add("RunWithoutItsValue", bare(File256(3, 2, 3, {0xC5})), 3, 2, 0);
    // Short lines of a tall picture: the decoder must stop once the data is gone.
    add("TallPictureWithLongLinesAndNoData", bare(File256(1, 30000, 30000, ramp(3))), 1, 30000, 1);
    v.push_back({"ShortHeader", {10, 5, 1, 8, 0, 0}});
    v.push_back({"Empty", {}, 0, 0, 0});
    v.push_back({"NetpbmTwentyFourBit", ReadData("pcx/im24bit.pcx")});
    return v;
}

class PcxHostileTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(PcxHostileTest, FailsOrOpensWithDefinedPixels) {
    const Hostile& c = GetParam();
    if (c.Width < 0) {
        try {
            DecodePicture(FileKind::Pcx, c.Bytes);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kInvalidBitmapText);
        }
        return;
    }
    Bitmap pcx = LoadPcx(c.Bytes);
    ASSERT_EQ(pcx.Width(), c.Width);
    ASSERT_EQ(pcx.Height(), c.Height);
    for (int y = c.DecodedRows; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) ASSERT_EQ(pcx.RawPixel(x, y), 0u) << x << "," << y;
    for (int y = 0; y < c.DecodedRows; ++y)
        for (int x = 0; x < c.Width; ++x) EXPECT_NE(pcx.RawPixel(x, y), 0u) << x << "," << y;
    Bitmap opened = DecodePicture(FileKind::Pcx, c.Bytes);
    EXPECT_EQ(opened.Width(), c.Width);
}

INSTANTIATE_TEST_SUITE_P(Files, PcxHostileTest, ::testing::ValuesIn(HostileFiles()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Opening and saving by name, as File > Open and Save as do.
TEST(PcxFiles, BmpNamedPcxOpensAndPcxNamedBmpFails) {
    TempDir dir;
    Bitmap direct(7, 5, PixelFormat::Bit8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) direct.SetRawPixel(x, y, static_cast<unsigned>(x * 30 + y));
    WriteBytes(dir / "x.pcx", direct.SaveToStream());
    Bitmap opened = OpenPicture(dir / "x.pcx");
    EXPECT_EQ(opened.Format(), PixelFormat::Device);
    ASSERT_EQ(opened.Width(), direct.Width());
    for (int y = 0; y < direct.Height(); ++y)
        for (int x = 0; x < direct.Width(); ++x) ASSERT_EQ(opened.Pixel(x, y), direct.Pixel(x, y));

    WriteBytes(dir / "x.bmp", ReadData("pcx/pcx256.pcx"));
    try {
        OpenPicture(dir / "x.bmp");
        ADD_FAILURE() << "a PCX named .bmp opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kOpenFailedText);
    }
}

TEST(PcxFiles, SavingUnderAPcxNameWritesBmpDataThatOpensAgain) {
    TempDir dir;
    Bitmap pcx = LoadPcx(ReadData("pcx/pcx256.pcx"));
    SavePicture(pcx, dir / "copy.pcx");
    EXPECT_EQ(ReadBytes(dir / "copy.pcx"), pcx.SaveToStream());
    Bitmap again = OpenPicture(dir / "copy.pcx");
    EXPECT_EQ(again.Format(), PixelFormat::Device);
    EXPECT_EQ(FirstDifference(again, ReadPnm("pcx/pcx256.ref.ppm")), "");
}

} // namespace
