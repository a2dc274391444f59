#include "FileLikeSource.h"
#include "FormatTestSupport.h"

#include "document/Files.h"
#include "formats/Pcxctrl.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>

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

// 1 bit, four planes, a window of width x height at 0, 0, the header's colours those of
// DistinctPalette.
PcxFile File16(int width, int height, int bytesPerPlane, std::vector<std::uint8_t> data) {
    PcxFile f;
    f.BitsPerPixel = 1;
    f.Planes = 4;
    f.XMax = static_cast<std::int16_t>(width - 1);
    f.YMax = static_cast<std::int16_t>(height - 1);
    f.BytesPerLine = static_cast<std::int16_t>(bytesPerPlane);
    std::copy_n(DistinctPalette().begin(), 16, f.HeaderPalette.begin());
    f.Data = std::move(data);
    return f;
}

Bitmap Open(const std::vector<std::uint8_t>& bytes) {
    return DecodePicture(FileKind::Pcx, bytes);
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

class PcxFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PcxFixtureTest, OpensInTheDeviceFormatAsNetpbmDecodesIt) {
    const std::string base = std::string("pcx/") + GetParam();
    const auto bytes = ReadData(base + ".pcx");
    const Pnm ref = ReadPnm(base + ".ref.ppm");
    const Bitmap opened = Open(bytes);
    EXPECT_EQ(opened.Format(), PixelFormat::Device);
    EXPECT_EQ(FirstDifference(opened, ref), "");
    // Read as a file is read, a window at a time.
    const FileLikeSource file(bytes);
    EXPECT_EQ(FirstDifference(DecodePcx(file, {}), ref), "");
}

INSTANTIATE_TEST_SUITE_P(Files, PcxFixtureTest, ::testing::Values("pcx256", "pcx16"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PcxReader, FirstLineIsTheTopRowAndTheWindowGivesTheSize) {
    PcxFile f =
        File256(1, 1, 10, Literal({0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                   15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    f.XMin = 10;
    f.XMax = 19;
    f.YMin = -5;
    f.YMax = -3;
    Bitmap pcx = Open(f.Bytes());
    ASSERT_EQ(pcx.Width(), 10);
    ASSERT_EQ(pcx.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(pcx.Pixel(x, y), DistinctPalette()[10 * y + x]);
}

TEST(PcxReader, LinesLongerThanTheWidthAreNotSheared) {
    // 9 pixels a line in lines of 16 bytes: the bytes past the width are skipped, so every row
    // starts with its own first pixel.
    std::vector<std::uint8_t> values;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) values.push_back(static_cast<std::uint8_t>(y * 16 + x));
    Bitmap pcx = Open(File256(9, 4, 16, Literal(values)).Bytes());
    ASSERT_EQ(pcx.Width(), 9);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(pcx.Pixel(x, y), DistinctPalette()[y * 16 + x]) << x << y;
}

TEST(PcxReader, RunsWriteTheirValueAndStopAtTheEndOfTheLine) {
    // Line 0: C1 C8 (one 0xC8), C0 33 (nothing), C6 07 (six 7s, cut after three).
    // Line 1: 05, C2 09, 06.
    Bitmap pcx = Open(
        File256(4, 2, 4, {0xC1, 0xC8, 0xC0, 0x33, 0xC6, 0x07, 0x05, 0xC2, 0x09, 0x06}).Bytes());
    const unsigned want[2][4] = {{0xC8, 7, 7, 7}, {5, 9, 9, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pcx.Pixel(x, y), DistinctPalette()[want[y][x]]) << x << y;
}

TEST(PcxReader, RunSplitAcrossTwoBufferFillsIsWhole) {
    // The data is read 1024 bytes at a time: byte 1023 is a run's count, 1024 its value.
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 1023; ++i) data.push_back(static_cast<std::uint8_t>(i % 150));
    data.insert(data.end(), {0xC5, 0x77, 0x01});
    Bitmap pcx = Open(File256(1029, 1, 1029, data).Bytes());
    const std::vector<TColor> colors = DistinctPalette();
    for (int x = 0; x < 1023; ++x) ASSERT_EQ(pcx.Pixel(x, 0), colors[x % 150]) << x;
    for (int x = 1023; x < 1028; ++x) EXPECT_EQ(pcx.Pixel(x, 0), colors[0x77]) << x;
    EXPECT_EQ(pcx.Pixel(1028, 0), colors[1]);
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
    Bitmap pcx = Open(f.Bytes());
    ASSERT_EQ(pcx.Width(), 9);
    ASSERT_EQ(pcx.Height(), 2);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(pcx.Pixel(x, 0), f.HeaderPalette[index[x]]) << x;
        EXPECT_EQ(pcx.Pixel(x, 1), f.HeaderPalette[x < 8 ? 1 : 0]) << x;
    }
}

TEST(PcxReader, PaletteIsTheLast768BytesAfterTheMarker) {
    // Bytes between the pixel data and the palette do not matter: it is found from the end.
    PcxFile f = File256(2, 1, 2, {3, 0xC1, 250, 12, 0, 0, 0, 12});
    Bitmap pcx = Open(f.Bytes());
    EXPECT_EQ(pcx.Pixel(0, 0), DistinctPalette()[3]);
    EXPECT_EQ(pcx.Pixel(1, 0), DistinctPalette()[250]);
}

TEST(PcxReader, MissingPaletteMarkerGivesBlack) {
    PcxFile f = File256(2, 1, 2, {3, 4});
    f.Marker = 13;
    Bitmap opened = Open(f.Bytes());
    EXPECT_EQ(opened.Pixel(0, 0), clBlack);
    EXPECT_EQ(opened.Pixel(1, 0), clBlack);
}

// Hostile and broken files: each either fails with its error (the invalid-bitmap one, or for a
// window past the bitmap limits the size refusal) or opens with the size given, its pixels past
// the data those of colour index 0. Every file that opens takes its
// colours from DistinctPalette, so index 0 shows as a colour no other index has.
struct Hostile {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    int Width = -1, Height = -1;           // -1: must fail
    int DecodedRows = 0;                   // rows that hold data; the rest must be index 0
    const char* Text = kInvalidBitmapText; // the error of a file that fails
};
void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<Hostile> HostileFiles() {
    std::vector<Hostile> v;
    auto add = [&v](const char* name, PcxFile f, int w = -1, int h = -1, int rows = 0) {
        v.push_back({name, f.Bytes(), w, h, rows});
    };
    auto tooLarge = [&v](const char* name, PcxFile f) {
        v.push_back({name, f.Bytes(), -1, -1, 0, kTooLargeText});
    };
    auto ramp = [](int n) {
        std::vector<std::uint8_t> d;
        for (int i = 0; i < n; ++i) d.push_back(static_cast<std::uint8_t>(1 + i % 100));
        return d;
    };
    // Plane bytes of all ones: every pixel they reach is index 15.
    auto ones = [](int n) { return Literal(std::vector<std::uint8_t>(std::size_t(n), 0xFF)); };
    PcxFile f = File256(4, 4, 4, ramp(16));
    f.XMin = 5;
    add("XMaxBelowXMin", f);
    f = File256(4, 4, 4, ramp(16));
    f.YMin = 4;
    add("YMaxBelowYMin", f);
    // The widest and tallest windows the signed fields give are one pixel past a side's limit;
    // one pixel less opens. Sixteen colours, whose plane lines are long enough for them.
    f = File16(1, 1, 8192, ones(4 * 8192));
    f.XMin = -32768;
    f.XMax = 32767;
    tooLarge("WindowWiderThanTheLimit", f);
    f.XMax = 32766;
    add("WidestWindow", f, 65535, 1, 1);
    f = File16(1, 1, 1, ones(4));
    f.YMin = -32768;
    f.YMax = 32767;
    tooLarge("WindowTallerThanTheLimit", f);
    f.YMax = 32766;
    add("TallestWindow", f, 1, 65535, 1);
    // Within the limits as an 8-bit picture, four times over them as the opened picture.
    f = File256(4, 4, 4, ramp(16));
    f.XMax = 32766;
    f.YMax = 32766;
    f.BytesPerLine = 32767;
    tooLarge("WindowTooLargeToOpen", f);
    add("BytesPerLineZero", File256(4, 4, 0, ramp(16)));
    add("BytesPerLineNegative", File256(4, 4, -4, ramp(16)));
    add("BytesPerLineTooSmall", File256(10, 2, 9, ramp(20)));
    add("PlaneLineTooSmall", File16(9, 1, 1, ramp(4)));
    f = File256(4, 4, 4, ramp(16));
    f.Planes = 3;
    add("ThreePlanes", f);
    // Sixteen colours: their table is in the header, so nothing follows the data.
    add("DataEndsAfterOneLine", File16(4, 3, 1, ones(4)), 4, 3, 1);
    add("NoDataAtAll", File16(5, 3, 1, {}), 5, 3, 0);
    std::vector<std::uint8_t> empties;
    for (int i = 0; i < 4000; ++i) empties.insert(empties.end(), {0xC0, 0x11});
    add("OnlyEmptyRuns", File16(3, 2, 1, empties), 3, 2, 0);
    add("RunWithoutItsValue", File16(3, 2, 1, {0xC5}), 3, 2, 0);
    // Short lines of a tall picture: the decoder must stop once the data is gone. Its first line
    // takes the data and the palette behind it, and more.
    add("TallPictureWithLongLinesAndNoData", File256(1, 30000, 30000, ramp(3)), 1, 30000, 1);
    add("TallSixteenColourPictureWithNoData", File16(1, 30000, 30000, ones(3)), 1, 30000, 1);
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
            Open(c.Bytes);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.Text);
        }
        return;
    }
    Bitmap pcx = Open(c.Bytes);
    ASSERT_EQ(pcx.Width(), c.Width);
    ASSERT_EQ(pcx.Height(), c.Height);
    const TColor index0 = DistinctPalette()[0];
    for (int y = c.DecodedRows; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) ASSERT_EQ(pcx.Pixel(x, y), index0) << x << "," << y;
    for (int y = 0; y < c.DecodedRows; ++y)
        for (int x = 0; x < c.Width; ++x) EXPECT_NE(pcx.Pixel(x, y), index0) << x << "," << y;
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
    Bitmap pcx = Open(ReadData("pcx/pcx256.pcx"));
    SavePicture(pcx, dir / "copy.pcx");
    EXPECT_EQ(ReadBytes(dir / "copy.pcx"), pcx.SaveToStream());
    Bitmap again = OpenPicture(dir / "copy.pcx");
    EXPECT_EQ(again.Format(), PixelFormat::Device);
    EXPECT_EQ(FirstDifference(again, ReadPnm("pcx/pcx256.ref.ppm")), "");
}

struct Outcome {
    std::optional<Bitmap> Picture;
    std::string Error;
};
template <class F> Outcome Attempt(F&& open) {
    try {
        return {open(), ""};
    } catch (const Error& e) {
        return {std::nullopt, e.what()};
    }
}

// The first byte where two pictures differ, as text; empty when they are the same picture.
std::string Difference(const Bitmap& got, const Bitmap& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height() ||
        got.Format() != want.Format() || got.GetPalette() != want.GetPalette())
        return "size, format or palette";
    for (int y = 0; y < want.Height(); ++y) {
        const std::uint8_t *a = got.ScanLine(y), *b = want.ScanLine(y);
        if (std::memcmp(a, b, want.RowStride()) == 0) continue;
        std::size_t i = 0;
        while (a[i] == b[i]) ++i;
        return "row " + std::to_string(y) + " byte " + std::to_string(i);
    }
    return SamePicture(got, want) ? "" : "SamePicture disagrees";
}

// Read as a file is read, a window at a time, the bytes give what they give from memory: the
// same error, or the same picture byte for byte.
void ExpectSameFromAFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    SCOPED_TRACE(name);
    const Outcome memory = Attempt([&] { return Open(bytes); });
    const FileLikeSource file(bytes);
    const Outcome windowed = Attempt([&] { return DecodePcx(file, {}); });
    ASSERT_EQ(windowed.Error, memory.Error);
    if (memory.Picture) {
        EXPECT_EQ(Difference(*windowed.Picture, *memory.Picture), "");
    }
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PcxFromAFile, FixturesAndFuzzSeedsOpenAsFromMemory) {
    int files = 0;
    // The BMP seeds too: BMP data under a ".pcx" name opens as the BMP reader reads it.
    for (const char* dir : {"/formats/data/pcx", "/../fuzz/corpus/pcx", "/../fuzz/corpus/bmp"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(RASTO_TEST_DATA) + dir)) {
            const auto ext = entry.path().extension();
            if (ext == ".ppm" || ext == ".md") continue; // the reference pictures and notes
            ExpectSameFromAFile(entry.path().filename().string(), ReadFile(entry.path()));
            ++files;
        }
    EXPECT_GE(files, 10); // the folders were found
}

TEST(PcxFromAFile, CraftedFilesOpenAsFromMemory) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
    auto add = [&cases](std::string name, const PcxFile& f) {
        cases.emplace_back(std::move(name), f.Bytes());
    };
    // Colours for 16-colour files that differ in every entry.
    std::array<TColor, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = RGB(i * 17, 255 - i * 13, (i * 71) & 0xFF);
    for (int width = 1; width <= 11; ++width) {
        std::vector<std::uint8_t> values;
        const int bytesPerLine = width + (width & 1) + 2; // bytes past the width in every line
        for (int i = 0; i < bytesPerLine * 3; ++i) values.push_back(std::uint8_t(i * 37 + width));
        add("256 width " + std::to_string(width), File256(width, 3, bytesPerLine, Literal(values)));
        PcxFile f;
        f.BitsPerPixel = 1;
        f.Planes = 4;
        f.XMin = 3;
        f.XMax = static_cast<std::int16_t>(3 + width - 1);
        f.YMax = 2;
        f.BytesPerLine = static_cast<std::int16_t>((width + 7) / 8 + (width & 1));
        f.HeaderPalette = colours;
        std::vector<std::uint8_t> planes;
        for (int i = 0; i < 4 * f.BytesPerLine * 3; ++i)
            planes.push_back(std::uint8_t(i * 91 + width * 5));
        f.Data = Literal(planes);
        add("16 width " + std::to_string(width), f);
        f.Data.resize(f.Data.size() / 2);
        add("16 width " + std::to_string(width) + " short data", f);
    }
    // Runs cut at the end of their line, of length 0 and split across two buffer fills.
    add("cut runs", File256(4, 3, 4, {0xC9, 0x51, 0xC7, 0x52, 0x01, 0xC0, 0x30, 0xFF, 0x02, 0x03}));
    std::vector<std::uint8_t> split;
    for (int i = 0; i < 1023; ++i) split.push_back(static_cast<std::uint8_t>(i % 150));
    split.insert(split.end(), {0xC5, 0x77, 0x01, 0xFF, 0x09});
    add("run across two fills", File256(343, 4, 343, split));
    PcxFile f = File256(5, 4, 6, Literal({9, 8, 7, 6, 5, 4, 3, 2, 1, 200, 201, 202, 203}));
    add("256 short data", f);
    f.Marker = 11;
    add("256 missing marker", f);
    f.Palette.reset();
    add("256 no palette at all", f);
    f = File256(3, 2, 3, {});
    f.Palette.reset();
    add("header only", f);
    for (const Hostile& h : HostileFiles())
        cases.emplace_back(std::string("hostile ") + h.Name, h.Bytes);
    for (const auto& [name, bytes] : cases) ExpectSameFromAFile(name, bytes);
}

TEST(PcxFromAFile, RandomFilesOpenAsFromMemory) {
    std::mt19937 random(12);
    auto below = [&random](int n) { return static_cast<int>(random() % unsigned(n)); };
    for (int k = 0; k < 400; ++k) {
        PcxFile f;
        const bool sixteen = below(2) == 0;
        f.Version = static_cast<std::uint8_t>(below(6));
        f.BitsPerPixel = sixteen ? 1 : 8;
        f.Planes = sixteen ? 4 : 1;
        f.XMin = static_cast<std::int16_t>(below(5) - 2);
        f.YMin = static_cast<std::int16_t>(below(5) - 2);
        const int width = 1 + below(40), height = 1 + below(9);
        f.XMax = static_cast<std::int16_t>(f.XMin + width - 1);
        f.YMax = static_cast<std::int16_t>(f.YMin + height - 1);
        f.BytesPerLine = static_cast<std::int16_t>((sixteen ? (width + 7) / 8 : width) + below(3));
        for (TColor& c : f.HeaderPalette) c = random() & 0xFFFFFF;
        const int lineBytes = f.BytesPerLine * f.Planes;
        // Literals and runs of any length, some passing the end of their line.
        const int encoded = below(4) == 0 ? below(lineBytes * height + 1) : lineBytes * height;
        for (int n = 0; n < encoded;) {
            if (below(3) == 0) {
                const int run = below(64);
                f.Data.push_back(static_cast<std::uint8_t>(0xC0 + run));
                f.Data.push_back(static_cast<std::uint8_t>(random()));
                n += std::max(run, 1);
            } else {
                f.Data.push_back(static_cast<std::uint8_t>(below(0xC0)));
                ++n;
            }
        }
        if (!sixteen && below(5) != 0) {
            f.Palette.emplace();
            for (int i = 0; i < 256; ++i) f.Palette->push_back(random() & 0xFFFFFF);
            f.Marker = below(6) == 0 ? 0 : 12;
        }
        ExpectSameFromAFile("random " + std::to_string(k), f.Bytes());
        if (HasFatalFailure()) return;
    }
}

// The colour indices of line y of LargePcx: runs of five of the line's number, literals between.
std::vector<std::uint8_t> LargeLine(int width, int y) {
    std::vector<std::uint8_t> line;
    for (int x = 0; x < width;) {
        if ((x + y) % 7 == 0 && x + 5 <= width) {
            line.insert(line.end(), 5, static_cast<std::uint8_t>(y));
            x += 5;
        } else {
            line.push_back(static_cast<std::uint8_t>((x * 3 + y) % 0xC0));
            ++x;
        }
    }
    return line;
}

// A 256-colour picture of width x height whose lines mix literals and runs.
std::vector<std::uint8_t> LargePcx(int width, int height) {
    std::vector<std::uint8_t> data;
    for (int y = 0; y < height; ++y) {
        const std::vector<std::uint8_t> line = LargeLine(width, y);
        for (int x = 0; x < width;) {
            if ((x + y) % 7 == 0 && x + 5 <= width) {
                data.insert(data.end(), {0xC5, line[std::size_t(x)]});
                x += 5;
            } else {
                data.push_back(line[std::size_t(x++)]);
            }
        }
    }
    return File256(width, height, width, data).Bytes();
}

TEST(PcxFromAFile, LargeFileIsReadAWindowAtATime) {
    const std::vector<std::uint8_t> bytes = LargePcx(900, 600);
    ASSERT_GT(bytes.size(), 4 * kFileStartBytes);
    const Bitmap want = Open(bytes);
    for (int y = 0; y < 600; y += 13) {
        const std::vector<std::uint8_t> line = LargeLine(900, y);
        for (int x = 0; x < 900; ++x)
            ASSERT_EQ(want.Pixel(x, y), DistinctPalette()[line[std::size_t(x)]]) << x << "," << y;
    }
    const FileLikeSource file(bytes);
    EXPECT_EQ(Difference(DecodePcx(file, {}), want), "");
    // Pieces of a bounded size, and the file read about once: no copy of the whole of it.
    EXPECT_LE(file.Largest, kFileStartBytes);
    EXPECT_LT(file.Total, bytes.size() + 2 * kFileStartBytes);

    // BMP data under a ".pcx" name: its rows go straight into a bitmap, many rows a read.
    Bitmap photo(900, 300, PixelFormat::Bit24);
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, y, RGB(x, y, x ^ y));
    const std::vector<std::uint8_t> bmp = photo.SaveToStream();
    const FileLikeSource bmpFile(bmp);
    const Bitmap fromBmp = DecodePcx(bmpFile, {});
    EXPECT_EQ(Difference(fromBmp, Open(bmp)), "");
    EXPECT_LT(bmpFile.Total, bmp.size() + kFileStartBytes);
    for (int y = 0; y < photo.Height(); y += 37)
        for (int x = 0; x < photo.Width(); x += 41)
            ASSERT_EQ(fromBmp.Pixel(x, y), photo.Pixel(x, y));

    // The same through the open of a file on disk, and for a file that is cut short.
    TempDir dir;
    WriteBytes(dir / "large.pcx", bytes);
    EXPECT_EQ(Difference(OpenPicture(dir / "large.pcx"), want), "");
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    WriteBytes(dir / "cut.pcx", cut);
    EXPECT_EQ(Difference(OpenPicture(dir / "cut.pcx"), Open(cut)), "");
}

} // namespace
