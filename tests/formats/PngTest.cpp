#include "FileLikeSource.h"
#include "FormatTestSupport.h"
#include "support/AddressLimit.h"
#include "support/NoisePicture.h"

#include "document/Files.h"
#include "formats/PNGImage.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace rasto;
using namespace rasto::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- what another decoder gave, and the rule that draws it over white ---------------------

// A netpbm picture as pngtopam -alphapam writes it (P7, 1 to 4 channels, any maxval): each
// pixel's red, green, blue and alpha in the file's own scale.
struct Pam {
    int Width = 0, Height = 0, Depth = 0;
    unsigned Maxval = 0;
    std::vector<unsigned> Samples;
    // Red, green, blue, alpha of a pixel, in the file's scale.
    std::array<unsigned, 4> At(int x, int y) const {
        const unsigned* s = &Samples[static_cast<std::size_t>((y * Width + x) * Depth)];
        const bool grey = Depth <= 2, alpha = Depth == 2 || Depth == 4;
        return {s[0], grey ? s[0] : s[1], grey ? s[0] : s[2], alpha ? s[Depth - 1] : Maxval};
    }
};

Pam ParsePam(const Bytes& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find("ENDHDR\n");
    EXPECT_NE(end, std::string::npos);
    std::istringstream header(text.substr(0, end));
    Pam p;
    std::string key;
    while (header >> key) {
        if (key == "WIDTH") header >> p.Width;
        if (key == "HEIGHT") header >> p.Height;
        if (key == "DEPTH") header >> p.Depth;
        if (key == "MAXVAL") header >> p.Maxval;
    }
    const std::uint8_t* data = bytes.data() + end + 7;
    const std::size_t n = static_cast<std::size_t>(p.Width) * p.Height * p.Depth;
    const bool wide = p.Maxval > 255;
    EXPECT_GE(bytes.size(), end + 7 + n * (wide ? 2 : 1));
    for (std::size_t i = 0; i < n; ++i)
        p.Samples.push_back(wide ? (data[2 * i] << 8) | data[2 * i + 1] : data[i]);
    return p;
}

Pam ReadPam(const std::string& name) {
    return ParsePam(ReadData(name));
}

// The documented rule: a sample to 8 bits by rounding, then each channel over white by alpha.
unsigned To8(unsigned v, unsigned maxval) {
    return maxval == 255 ? v : (v * 255 + maxval / 2) / maxval;
}
unsigned OverWhite(unsigned c, unsigned a) {
    return (c * a + 127) / 255 + 255 - a;
}
TColor ExpectedColor(const Pam& p, int x, int y) {
    const auto s = p.At(x, y);
    const unsigned a = To8(s[3], p.Maxval);
    return RGB(OverWhite(To8(s[0], p.Maxval), a), OverWhite(To8(s[1], p.Maxval), a),
               OverWhite(To8(s[2], p.Maxval), a));
}

std::string FirstDifference(const Bitmap& bmp, const Pam& ref) {
    if (bmp.Width() != ref.Width || bmp.Height() != ref.Height)
        return "size " + std::to_string(bmp.Width()) + "x" + std::to_string(bmp.Height());
    for (int y = 0; y < ref.Height; ++y)
        for (int x = 0; x < ref.Width; ++x)
            if (bmp.Pixel(x, y) != ExpectedColor(ref, x, y)) {
                char s[80];
                std::snprintf(s, sizeof s, "(%d, %d): %06X, expected %06X", x, y, bmp.Pixel(x, y),
                              ExpectedColor(ref, x, y));
                return s;
            }
    return {};
}

// ---- PNG files made here, byte by byte, the data in stored deflate blocks -----------------

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void Set32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

Bytes Chunk(const char* type, const Bytes& data) {
    Bytes c(12 + data.size());
    Set32(c.data(), static_cast<std::uint32_t>(data.size()));
    std::memcpy(c.data() + 4, type, 4);
    if (!data.empty()) std::memcpy(c.data() + 8, data.data(), data.size());
    Set32(c.data() + 8 + data.size(), Crc32(c.data() + 4, 4 + data.size()));
    return c;
}

// A zlib stream of stored blocks holding `raw`.
Bytes Stored(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return z;
}

struct Made {
    int Width, Height, Depth, ColorType;
    Bytes Rows;                     // the filtered rows, each with its filter byte
    Bytes BeforeData;               // chunks between IHDR and IDAT
    Bytes AfterData = {};           // chunks between IDAT and IEND
    std::optional<Bytes> Data = {}; // IDAT's zlib data, when not the stored rows
    int Interlace = 0;
};

Bytes MakePng(const Made& m) {
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(m.Width));
    Put32(ihdr, static_cast<std::uint32_t>(m.Height));
    ihdr.insert(ihdr.end(), {std::uint8_t(m.Depth), std::uint8_t(m.ColorType), 0, 0,
                             std::uint8_t(m.Interlace)});
    for (const Bytes& c :
         {Chunk("IHDR", ihdr), m.BeforeData, Chunk("IDAT", m.Data ? *m.Data : Stored(m.Rows)),
          m.AfterData, Chunk("IEND", {})})
        f.insert(f.end(), c.begin(), c.end());
    return f;
}

// One row of RGBA samples of 8 bits.
Bytes RgbaRow(const std::vector<std::array<std::uint8_t, 4>>& pixels) {
    Bytes row = {0};
    for (const auto& p : pixels) row.insert(row.end(), p.begin(), p.end());
    return row;
}

// The byte where a chunk of this type starts in a file; npos when none.
std::size_t ChunkAt(const Bytes& f, const char* type) {
    for (std::size_t i = 8; i + 8 <= f.size();) {
        if (std::memcmp(&f[i + 4], type, 4) == 0) return i;
        i += 12 + ((std::size_t(f[i]) << 24) | (f[i + 1] << 16) | (f[i + 2] << 8) | f[i + 3]);
    }
    return std::string::npos;
}

std::string ErrorOf(const Bytes& file) {
    try {
        DecodePicture(FileKind::Png, file);
        return {};
    } catch (const Error& e) {
        return e.what();
    }
}

Bytes Fixture(const std::string& name) {
    return ReadData("png/" + name + ".png");
}

// ---- files made by other programs ------------------------------------------------------------

struct FixtureCase {
    const char* Name; // png/NAME.png, its pixels in png/NAME.ref.pam
    int Depth, ColorType;
    bool Interlaced;
};
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.Name;
}

class PngFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PngFixtureTest, OpensAsTheReferenceDecoderShowsItOverWhite) {
    const FixtureCase& c = GetParam();
    const Bytes file = Fixture(c.Name);
    // The file is the kind the case names.
    ASSERT_GE(file.size(), 29u);
    EXPECT_EQ(file[24], c.Depth);
    EXPECT_EQ(file[25], c.ColorType);
    EXPECT_EQ(file[28], c.Interlaced ? 1 : 0);
    const Pam ref = ReadPam(std::string("png/") + c.Name + ".ref.pam");

    const Bitmap opened = DecodePicture(FileKind::Png, file);
    EXPECT_EQ(opened.Format(), PixelFormat::Device);
    EXPECT_EQ(FirstDifference(opened, ref), "");
    // Read as a file is, a few bytes a read, it gives the same picture.
    FileLikeSource asFile(file);
    EXPECT_TRUE(SamePicture(DecodePng(asFile, {}), opened));
    EXPECT_GT(asFile.Total, 0u);

    TempDir dir;
    WriteBytes(dir / "f.png", file);
    EXPECT_TRUE(SamePicture(OpenPicture(dir / "f.png"), opened));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngFixtureTest,
    ::testing::Values(
        FixtureCase{"grey1", 1, 0, false}, FixtureCase{"grey2", 2, 0, false},
        FixtureCase{"grey4", 4, 0, false}, FixtureCase{"grey8", 8, 0, false},
        FixtureCase{"grey16", 16, 0, false}, FixtureCase{"pal1", 1, 3, false},
        FixtureCase{"pal2", 2, 3, false}, FixtureCase{"pal4", 4, 3, false},
        FixtureCase{"pal8", 8, 3, false}, FixtureCase{"rgb8", 8, 2, false},
        FixtureCase{"rgb16", 16, 2, false}, FixtureCase{"greyalpha8", 8, 4, false},
        FixtureCase{"greyalpha16", 16, 4, false}, FixtureCase{"rgba8", 8, 6, false},
        FixtureCase{"rgba16", 16, 6, false}, FixtureCase{"rgb8-interlaced", 8, 2, true},
        FixtureCase{"pal4-interlaced", 4, 3, true}, FixtureCase{"grey16-interlaced", 16, 0, true},
        FixtureCase{"rgba16-interlaced", 16, 6, true}, FixtureCase{"pal4-trns", 4, 3, false},
        FixtureCase{"pal8-alpha", 8, 3, false}, FixtureCase{"grey8-trns", 8, 0, false},
        FixtureCase{"rgb8-trns", 8, 2, false}),
    [](const auto& info) {
        std::string name = info.param.Name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// The fixtures cover what the rule is about: pixels of many alphas, and transparent ones.
TEST(PngFixtures, HoldPartialAndFullTransparency) {
    for (const char* name : {"rgba8", "rgba16", "greyalpha8", "greyalpha16"}) {
        const Pam p = ReadPam(std::string("png/") + name + ".ref.pam");
        int clear = 0, partial = 0;
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) {
                const unsigned a = p.At(x, y)[3];
                clear += a == 0;
                partial += a > 0 && a < p.Maxval;
            }
        EXPECT_GT(clear, 0) << name;
        EXPECT_GT(partial, 50) << name;
    }
}

// ---- the rules, on files made here -----------------------------------------------------------

struct OverWhiteCase {
    const char* Name;
    std::array<std::uint8_t, 4> Rgba;
    TColor Expected;
};

// c x a / 255 + (255 - a), rounded: worked out by hand.
TEST(PngRules, AlphaDrawsOverWhiteRoundedToTheNearest) {
    const OverWhiteCase cases[] = {
        // Four opaque and four clear pixels, each four at the start of a step of four.
        {"opaque_run_1", {1, 2, 3, 255}, RGB(1, 2, 3)},
        {"opaque_run_2", {250, 0, 128, 255}, RGB(250, 0, 128)},
        {"opaque_run_3", {0, 255, 7, 255}, RGB(0, 255, 7)},
        {"opaque_run_4", {90, 91, 92, 255}, RGB(90, 91, 92)},
        {"clear_run_1", {1, 2, 3, 0}, RGB(255, 255, 255)},
        {"clear_run_2", {0, 0, 0, 0}, RGB(255, 255, 255)},
        {"clear_run_3", {255, 0, 9, 0}, RGB(255, 255, 255)},
        {"clear_run_4", {40, 50, 60, 0}, RGB(255, 255, 255)},
        {"opaque", {10, 200, 30, 255}, RGB(10, 200, 30)},
        {"transparent", {10, 200, 30, 0}, RGB(255, 255, 255)},
        {"half_of_black", {0, 0, 0, 128}, RGB(127, 127, 127)},
        {"half_of_white", {255, 255, 255, 128}, RGB(255, 255, 255)},
        // 200 x 100 / 255 = 78.43 -> 78, + 155; 100 x 100 / 255 = 39.2 -> 39, + 155;
        // 1 x 100 / 255 = 0.39 -> 0, + 155
        {"two_fifths", {200, 100, 1, 100}, RGB(233, 194, 155)},
        // 255 x 1 / 255 = 1, + 254; 128 x 1 / 255 = 0.502 -> 1, + 254; 127 / 255 -> 0, + 254
        {"almost_clear", {255, 128, 127, 1}, RGB(255, 255, 254)},
        // 51 x 254 / 255 = 50.8 -> 51, + 1; 102 x 254 / 255 = 101.6 -> 102, + 1
        {"almost_opaque", {51, 102, 0, 254}, RGB(52, 103, 1)},
    };
    std::vector<std::array<std::uint8_t, 4>> pixels;
    for (const OverWhiteCase& c : cases) pixels.push_back(c.Rgba);
    const int n = static_cast<int>(pixels.size());
    const Bitmap picture = DecodePicture(FileKind::Png, MakePng({n, 1, 8, 6, RgbaRow(pixels), {}}));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(picture.Pixel(i, 0), cases[i].Expected) << cases[i].Name;
        EXPECT_EQ(picture.ScanLine(0)[4 * i + 3], 0) << cases[i].Name; // the device format's own
    }
}

// (v + 128) / 257 of each 16-bit sample, alpha too, before the alpha is applied.
TEST(PngRules, SixteenBitSamplesRoundToEightBits) {
    struct Case {
        std::uint16_t Grey, Alpha;
        TColor Expected;
    } const cases[] = {
        {0, 65535, RGB(0, 0, 0)},
        {128, 65535, RGB(0, 0, 0)},
        {129, 65535, RGB(1, 1, 1)},
        {32767, 65535, RGB(127, 127, 127)},
        {32768, 65535, RGB(128, 128, 128)},
        {65535, 65535, RGB(255, 255, 255)},
        {65406, 65535, RGB(254, 254, 254)},
        {65407, 65535, RGB(255, 255, 255)},
        // alpha 32896 is 128: 0 over white gives 127; alpha 128 is 0: white
        {0, 32896, RGB(127, 127, 127)},
        {0, 128, RGB(255, 255, 255)},
    };
    Bytes row = {0};
    for (const Case& c : cases)
        for (std::uint16_t v : {c.Grey, c.Alpha}) {
            row.push_back(static_cast<std::uint8_t>(v >> 8));
            row.push_back(static_cast<std::uint8_t>(v));
        }
    const int n = static_cast<int>(std::size(cases));
    const Bitmap picture = DecodePicture(FileKind::Png, MakePng({n, 1, 16, 4, row, {}}));
    for (int i = 0; i < n; ++i) EXPECT_EQ(picture.Pixel(i, 0), cases[i].Expected) << i;
}

// Ancillary chunks never reach libspng (tRNS does), so large or malformed ones cost nothing and
// fail nothing; an unknown critical chunk fails the file.
TEST(PngRules, OnlyThePicturesOwnChunksAreRead) {
    const Bytes row = RgbaRow({{1, 2, 3, 255}, {4, 5, 6, 0}});
    Bytes garbled = Chunk("tEXt", {'x'});
    garbled.back() ^= 1; // its CRC
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(8 << 20, 'y');
    Bytes badIccp = Chunk("iCCP", {'p', 0, 7, 1, 2, 3});
    const Bytes ancillary[] = {Chunk("tEXt", text), garbled, badIccp, Chunk("gAMA", {0, 0}),
                               Chunk("prIv", Bytes(100, 1))};
    for (const Bytes& chunk : ancillary) {
        for (const bool after : {false, true}) {
            Made m{2, 1, 8, 6, row, after ? Bytes{} : chunk};
            if (after) m.AfterData = chunk;
            const Bitmap picture = DecodePicture(FileKind::Png, MakePng(m));
            EXPECT_EQ(picture.Pixel(0, 0), RGB(1, 2, 3));
            EXPECT_EQ(picture.Pixel(1, 0), clWhite);
        }
    }
    EXPECT_NE(ErrorOf(MakePng({2, 1, 8, 6, row, Chunk("CRIT", {1})})), "");
    // tRNS is read: grey 7 of 8 bits is transparent.
    const Bitmap keyed =
        DecodePicture(FileKind::Png, MakePng({2, 1, 8, 0, {0, 7, 8}, Chunk("tRNS", {0, 7})}));
    EXPECT_EQ(keyed.Pixel(0, 0), clWhite);
    EXPECT_EQ(keyed.Pixel(1, 0), RGB(8, 8, 8));
}

// A CRC error in a critical chunk, corrupt zlib data or too little data fail the file, with
// libspng's error; the open command then says only that the file cannot be opened.
TEST(PngRules, DamagedFilesFail) {
    std::mt19937 random(5);
    Bytes rows;
    for (int y = 0; y < 40; ++y) {
        rows.push_back(static_cast<std::uint8_t>(y % 5)); // every filter
        for (int i = 0; i < 30 * 3; ++i) rows.push_back(static_cast<std::uint8_t>(random()));
    }
    const Made good{30, 40, 8, 2, rows, {}};
    const Bytes file = MakePng(good);
    ASSERT_EQ(ErrorOf(file), "");
    struct Case {
        const char* Name;
        Bytes File;
    };
    std::vector<Case> cases;
    auto flipped = [&](const char* type, std::size_t from, std::uint8_t bits) {
        Bytes f = file;
        f[ChunkAt(f, type) + from] ^= bits;
        return f;
    };
    cases.push_back({"crc_of_ihdr", flipped("IHDR", 21, 1)});
    cases.push_back({"crc_of_idat", flipped("IDAT", 8 + Stored(rows).size(), 0x80)});
    cases.push_back({"idat_data_under_its_crc", flipped("IDAT", 100, 4)});
    Made badFilter = good;
    badFilter.Rows[0] = 5;
    cases.push_back({"unknown_filter", MakePng(badFilter)});
    Made badAdler = good;
    badAdler.Data = Stored(rows);
    badAdler.Data->back() ^= 1;
    cases.push_back({"zlib_checksum", MakePng(badAdler)});
    Made badBlock = good;
    badBlock.Data = Stored(rows);
    (*badBlock.Data)[2] = 0x07; // a block of the reserved type
    cases.push_back({"zlib_block_type", MakePng(badBlock)});
    Made shortData = good;
    shortData.Data = Stored(Bytes(rows.begin(), rows.begin() + 500));
    cases.push_back({"too_little_data", MakePng(shortData)});
    Made palette{2, 1, 8, 3, {0, 0, 1}, {}};
    cases.push_back({"palette_missing", MakePng(palette)});
    cases.push_back({"signature", [&] {
                         Bytes f = file;
                         f[1] = 'Q';
                         return f;
                     }()});
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf(c.File).rfind("PNG error #", 0), 0u) << ErrorOf(c.File);
        WriteBytes(dir / "damaged.png", c.File);
        try {
            OpenPicture(dir / "damaged.png");
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kOpenFailedText);
        }
    }
}

TEST(PngRules, PicturesOverTheLimitsAreRefusedUnallocated) {
    // A side past the limit is refused for its size by libspng's limits, as it reads the header.
    for (auto [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        Made m{w, h, 1, 0, {0, 0}, {}};
        EXPECT_EQ(ErrorOf(MakePng(m)), kTooLargeText) << w << " x " << h;
    }
    EXPECT_EQ(ErrorOf(MakePng({16385, 16384, 1, 0, {0, 0}, {}})), kTooLargeText);
}

// Another kind of file under a ".png" name fails, and a PNG under another kind's name.
TEST(PngRules, OnlyAPngOpensAsOne) {
    TempDir dir;
    Bitmap bmp(3, 2, PixelFormat::Bit24);
    WriteBytes(dir / "bmp.png", bmp.SaveToStream());
    WriteBytes(dir / "png.bmp", Fixture("rgb8"));
    for (const char* name : {"bmp.png", "png.bmp"}) {
        try {
            OpenPicture(dir / name);
            ADD_FAILURE() << name << " opened";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kOpenFailedText);
        }
    }
}

// The open needs the device picture and no second one: under a limit of the address space 16 MB
// above what the program takes, with the file's bytes in memory, a 3000 x 2000 RGB file (24 MB
// as a device picture) opens in 40 MB, although the picture and a plain RGBA buffer of it would
// not fit. Run in a child process, which the limit binds alone.
TEST(PngRules, OpeningNeedsThePictureAlone) {
    if (!RASTO_ADDRESS_LIMITS) GTEST_SKIP() << "no limit of the address space here";
    const Bitmap picture = Noise3000x2000();
    Bytes file;
    BufferSink sink(file);
    EncodePng(picture, sink, PngEffort::Fast);
    (void)DecodePicture(FileKind::Png, EncodePicture(FileKind::Png, Bitmap(50, 40)));
    const int status = ExitStatusInChild([&file] {
        LimitAddressSpace(AddressSpace() + (40u << 20));
        return DecodePicture(FileKind::Png, file).Width() == 3000 ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "1: wrong picture, 100: it failed (no memory)";
}

// ---- files that end early ------------------------------------------------------------------

// Each pixel of a picture opened from a cut file is the whole file's pixel or white; a file not
// interlaced has its whole rows from the top, the rest white. Cut inside its signature or its
// IHDR chunk's data, a file fails (libspng checks that chunk's CRC with the next chunk).
std::string HowTheCutDiffers(const Bitmap& cut, const Bitmap& whole, bool interlaced) {
    if (cut.Width() != whole.Width() || cut.Height() != whole.Height()) return "size";
    bool whiteRows = false;
    for (int y = 0; y < whole.Height(); ++y) {
        bool same = true, white = true;
        for (int x = 0; x < whole.Width(); ++x) {
            const TColor c = cut.Pixel(x, y);
            same = same && c == whole.Pixel(x, y);
            white = white && c == clWhite;
            if (c != whole.Pixel(x, y) && c != clWhite) return "pixel " + std::to_string(x);
        }
        if (interlaced) continue;
        if (!same && !white) return "row " + std::to_string(y) + " in part";
        if (whiteRows && !white) return "row " + std::to_string(y) + " after white rows";
        if (!same) whiteRows = true;
    }
    return {};
}

TEST(PngCut, EveryCutOfAFixtureOpensWithWhatWasDecoded) {
    for (const char* name : {"rgb8", "rgba16-interlaced", "pal4-trns", "grey1"}) {
        SCOPED_TRACE(name);
        const Bytes file = Fixture(name);
        const Bitmap whole = DecodePicture(FileKind::Png, file);
        const bool interlaced = file[28] == 1;
        for (std::size_t n = 0; n < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(n));
            const std::string error = ErrorOf(cut);
            ASSERT_EQ(error.empty(), n >= 29) << "cut to " << n << ": " << error;
            if (n < 29) continue;
            ASSERT_EQ(HowTheCutDiffers(DecodePicture(FileKind::Png, cut), whole, interlaced), "")
                << "cut to " << n;
        }
    }
}

// libspng reads the data 8 KiB at a time: a large file cut half way keeps about half its rows (or
// its first passes), read from memory or as a file alike.
TEST(PngCut, ALargeFileCutHalfWayKeepsItsFirstRows) {
    Bitmap picture(300, 200, PixelFormat::Bit24);
    std::mt19937 random(9);
    for (std::size_t i = 0; i < picture.ByteSize(); ++i)
        picture.Bits()[i] = static_cast<std::uint8_t>(random());
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "rows");
        Bytes file = EncodePicture(FileKind::Png, picture);
        if (interlaced) {
            // The same pixels as Adam7 passes of stored rows, each filtered with None.
            static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
            static const int y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
            Bytes raw;
            for (int p = 0; p < 7; ++p)
                for (int y = y0[p]; y < 200; y += dy[p]) {
                    raw.push_back(0);
                    for (int x = x0[p]; x < 300; x += dx[p]) {
                        const TColor c = picture.Pixel(x, y);
                        raw.insert(raw.end(),
                                   {std::uint8_t(GetRValue(c)), std::uint8_t(GetGValue(c)),
                                    std::uint8_t(GetBValue(c))});
                    }
                }
            file = MakePng({300, 200, 8, 2, {}, {}, {}, Stored(raw), 1});
        }
        const Bitmap whole = DecodePicture(FileKind::Png, file);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) ASSERT_EQ(whole.Pixel(x, y), picture.Pixel(x, y));
        const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(file.size() / 2));
        const Bitmap fromMemory = DecodePicture(FileKind::Png, cut);
        FileLikeSource asFile(cut);
        EXPECT_TRUE(SamePicture(DecodePng(asFile, {}), fromMemory));
        EXPECT_EQ(HowTheCutDiffers(fromMemory, whole, interlaced), "");
        int kept = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) kept += fromMemory.Pixel(x, y) == whole.Pixel(x, y);
        EXPECT_GT(kept, 300 * 200 / 3);
        EXPECT_LT(kept, 300 * 200 * 2 / 3);
    }
}

// ---- saving ----------------------------------------------------------------------------------

struct SaveCase {
    const char* Name;
    PixelFormat Format;
    int PaletteSize; // of an indexed picture; 0 keeps the format's default
    int Depth, ColorType;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.Name;
}

// A picture of noise in a format, its palette (when it has one) of random colours.
Bitmap Noise(const SaveCase& c, int w, int h) {
    std::mt19937 random(static_cast<unsigned>(c.Format) + 11);
    Bitmap picture(w, h, c.Format);
    if (c.PaletteSize) {
        Palette palette;
        for (int i = 0; i < c.PaletteSize; ++i) palette.push_back(random() & 0xFFFFFF);
        picture.SetPalette(palette);
    }
    for (std::size_t i = 0; i < picture.ByteSize(); ++i)
        picture.Bits()[i] = static_cast<std::uint8_t>(random());
    return picture;
}

class PngSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(PngSaveTest, ReopensWithTheSamePixels) {
    const SaveCase& c = GetParam();
    for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 13}, std::pair{64, 3}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Bitmap picture = Noise(c, w, h);
        const Bytes file = EncodePicture(FileKind::Png, picture);
        ASSERT_GE(file.size(), 29u);
        EXPECT_EQ(file[24], c.Depth);
        EXPECT_EQ(file[25], c.ColorType);
        EXPECT_EQ(file[28], 0);
        if (c.ColorType == 3) {
            // PLTE: the palette, padded with black to 2^bits entries.
            const std::size_t at = ChunkAt(file, "PLTE");
            ASSERT_NE(at, std::string::npos);
            const std::size_t n = std::size_t(1) << c.Depth;
            ASSERT_EQ(file[at + 3], (n * 3) & 0xFF);
            const Palette& palette = picture.GetPalette();
            for (std::size_t i = 0; i < n; ++i) {
                const TColor want = i < palette.size() ? palette[i] : 0;
                EXPECT_EQ(RGB(file[at + 8 + 3 * i], file[at + 9 + 3 * i], file[at + 10 + 3 * i]),
                          want)
                    << i;
            }
        }
        const Bitmap back = DecodePicture(FileKind::Png, file);
        ASSERT_EQ(back.Width(), w);
        ASSERT_EQ(back.Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(back.Pixel(x, y), picture.Pixel(x, y)) << x << ", " << y;
    }
}

// What another decoder makes of the files written: netpbm's pngtopam, where it is installed.
TEST_P(PngSaveTest, AnotherDecoderReadsTheSamePixels) {
    if (std::system("pngtopam -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pngtopam";
    const SaveCase& c = GetParam();
    const Bitmap picture = Noise(c, 37, 13);
    TempDir dir;
    SavePicture(picture, dir / "saved.png");
    const std::string command =
        "pngtopam -alphapam " + (dir / "saved.png") + " > " + (dir / "saved.pam");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Pam ref = ParsePam(ReadBytes(dir / "saved.pam"));
    ASSERT_EQ(ref.Width, 37);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(ExpectedColor(ref, x, y), picture.Pixel(x, y)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PngSaveTest,
    ::testing::Values(SaveCase{"device", PixelFormat::Device, 0, 8, 2},
                      SaveCase{"bits32", PixelFormat::Bit32, 0, 8, 2},
                      SaveCase{"bits24", PixelFormat::Bit24, 0, 8, 2},
                      SaveCase{"bits16", PixelFormat::Bit16, 0, 8, 2},
                      SaveCase{"bits15", PixelFormat::Bit15, 0, 8, 2},
                      SaveCase{"bits8", PixelFormat::Bit8, 256, 8, 3},
                      SaveCase{"bits8_short_palette", PixelFormat::Bit8, 100, 8, 3},
                      SaveCase{"bits4", PixelFormat::Bit4, 16, 4, 3},
                      SaveCase{"bits4_default_palette", PixelFormat::Bit4, 0, 4, 3},
                      SaveCase{"bits1", PixelFormat::Bit1, 2, 1, 3},
                      SaveCase{"bits1_one_colour", PixelFormat::Bit1, 1, 1, 3}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PngSave, AnEmptyPictureIsRefusedBeforeAnyByte) {
    for (auto [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}}) {
        Bytes out;
        BufferSink sink(out);
        try {
            EncodePng(Bitmap(w, h), sink);
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kPngEmptyText);
        }
        EXPECT_TRUE(out.empty());
    }
}

// The fast way compresses at zlib's fastest and gives the same pixels, also of palette pictures;
// a sink that fails ends the save with its own error.
TEST(PngSave, LevelsAndFailingSinks) {
    const Bitmap picture = Noise({"", PixelFormat::Bit24, 0, 8, 2}, 200, 100);
    Bitmap smooth(200, 100, PixelFormat::Device);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) smooth.SetPixel(x, y, RGB(x, y, (x * y) & 0xFF));
    Bitmap smooth8 = smooth;
    smooth8.SetPixelFormat(PixelFormat::Bit8);
    for (const Bitmap* p : {&smooth, &smooth8}) {
        Bytes fast, file;
        BufferSink fastSink(fast), fileSink(file);
        EncodePng(*p, fastSink, PngEffort::Fast);
        EncodePng(*p, fileSink, PngEffort::File);
        // zlib's header tells its level: the fastest (0) for level 1, the default (2) for 6.
        EXPECT_EQ(fast[ChunkAt(fast, "IDAT") + 9] >> 6, 0);
        EXPECT_EQ(file[ChunkAt(file, "IDAT") + 9] >> 6, 2);
        EXPECT_TRUE(
            SamePicture(DecodePicture(FileKind::Png, fast), DecodePicture(FileKind::Png, file)));
        EXPECT_EQ(file, EncodePicture(FileKind::Png, *p));
    }
    std::size_t taken = 0;
    FunctionSink failing([&taken](const std::uint8_t*, std::size_t n) {
        taken += n;
        if (taken > 100) throw Error("disk full");
    });
    try {
        EncodePng(picture, failing);
        ADD_FAILURE() << "saved";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
}

} // namespace
