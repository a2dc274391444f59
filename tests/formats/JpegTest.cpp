/*
 * Checks that JPEG files open, save and export as expected, against stored reference pictures,
 * stored files and files built in memory. Bytes come from the test data or from builders here that
 * write segments by hand or drive libjpeg directly; they go through DecodePicture, or through a
 * TJPEGImage that is loaded first and then decoded whole or in bands. Results are compared pixel
 * by pixel, byte by byte or by the text of the error. The parameterised suites run one body over a
 * table of cases, and OutcomeOf turns a picture or an error into one value, so that two ways of
 * reading can be compared. The tests share no mutable state, and those that write files do so in a
 * TempDir of their own.
 */
#include "FileLikeSource.h"
#include "FormatTestSupport.h"
#include "support/AddressLimit.h"
#include "support/HostileInputs.h"
#include "support/NoisePicture.h"

#include "document/Files.h"
#include "document/JpegExport.h"
#include "formats/Compress.h"
#include "formats/JPEGImage.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sys/wait.h>
#include <utility>

#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>

using namespace rasto;
using namespace rasto::test;

namespace {

// Holds no state and no set-up; the parameterised suites derive from it and add the type of their
// parameter.
class JpegTest : public ::testing::Test {};

// Pixels of a device-format picture whose fourth byte is not 0 (the format keeps it 0).
int NonZeroFourthBytes(const Bitmap& b) {
    // Each comparison adds 0 or 1. The offset 4 * x + 3 presumes four bytes a pixel, so the
    // picture must be in a 32-bit format.
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.ScanLine(y)[4 * x + 3] != 0;
    return n;
}

// The pixels of a Pnm lie row after row without padding, so row y starts at y * Width. The cast
// comes before the product, which is then worked out in std::size_t and not in int.
Bitmap FromPnm(const Pnm& p) {
    Bitmap b(p.Width, p.Height, PixelFormat::Bit24);
    for (int y = 0; y < p.Height; ++y)
        b.WriteRow(y, p.Pixels.data() + static_cast<std::size_t>(y) * p.Width);
    return b;
}

// Expected texts are built from libjpeg's code number, so the tests name the JERR_ constants and
// do not depend on the wording of libjpeg's own messages.
std::string JpegErrorText(int code) {
    return "JPEG error #" + std::to_string(code);
}

// One file on one screen depth. The same File may stand in several cases with another Ref, as
// baseline.jpg does: a true-colour reference at depth 32 and a quantised one at depth 8.
struct JpegFixture {
    const char* Name;
    const char* File;
    const char* Ref;
    int ScreenDepth;
    // True where Decode must give an 8-bit palette picture. Grey files have it set at depth 32
    // too, so it does not follow from ScreenDepth alone.
    bool Quantized;
};
// GoogleTest finds this overload by the type of the parameter and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const JpegFixture& c, std::ostream* os) {
    *os << c.Name;
}

class JpegFixtureTest : public JpegTest, public ::testing::WithParamInterface<JpegFixture> {};

// Two routes must show the same picture: TJPEGImage, which keeps the format the decoder chose, and
// DecodePicture, which hands out the device format.
TEST_P(JpegFixtureTest, OpensAsTheReferenceDecoderShowsIt) {
    const auto& c = GetParam();
    const DisplayFacts screen{c.ScreenDepth};
    auto bytes = ReadData(std::string("jpeg/") + c.File);
    Pnm ref = ReadPnm(std::string("jpeg/") + c.Ref);

    TJPEGImage jpeg(screen);
    jpeg.LoadFromStream(bytes);
    EXPECT_EQ(jpeg.Width(), ref.Width);
    EXPECT_EQ(jpeg.Height(), ref.Height);
    Bitmap decoded = jpeg.Decode();
    EXPECT_EQ(decoded.Format(), c.Quantized ? PixelFormat::Bit8 : PixelFormat::Bit24);
    EXPECT_EQ(FirstDifference(decoded, ref), "");

    // The result is in the device format even where Decode gave a palette picture, so this also
    // covers the step from palette indices to colours.
    Bitmap opened = DecodePicture(FileKind::Jpeg, bytes, screen);
    EXPECT_EQ(opened.Format(), PixelFormat::Device);
    EXPECT_EQ(FirstDifference(opened, ref), "");
    EXPECT_EQ(NonZeroFourthBytes(opened), 0);
    if (c.Quantized) {
        EXPECT_LE(decoded.GetPalette().size(), std::size_t(kJPEGColors));
        // The distinct colours of the reference are counted as well: a true-colour reference
        // listed by mistake for a quantised case would pass the limit and fail here.
        std::set<TColor> colors(ref.Pixels.begin(), ref.Pixels.end());
        EXPECT_LE(colors.size(), std::size_t(kJPEGColors));
    }
}

// grey.jpg stands at depth 32 and 8 with one and the same reference, since a grey file is
// quantised on both. A new case needs its Quantized flag to agree with the reference it names.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegFixtureTest,
    ::testing::Values(
        JpegFixture{"Baseline", "baseline.jpg", "baseline.ref.ppm", 32, false},
        JpegFixture{"ProgressiveInOnePass", "progressive.jpg", "progressive.ref.ppm", 32, false},
        JpegFixture{"NetpbmProgressive", "netpbm-prog.jpg", "netpbm-prog.ref.ppm", 32, false},
        JpegFixture{"BaselineOn256ColourScreen", "baseline.jpg", "baseline.q236.ref.ppm", 8, true},
        JpegFixture{"GreyScale", "grey.jpg", "grey.q236.ref.pgm", 32, true},
        JpegFixture{"GreyScaleOn256ColourScreen", "grey.jpg", "grey.q236.ref.pgm", 8, true},
        JpegFixture{"ImageMagickGreyScale", "im-grey.jpg", "im-grey.q236.ref.pgm", 32, true},
        JpegFixture{"Cmyk", "cmyk.jpg", "cmyk.ref.ppm", 32, false},
        JpegFixture{"CmykProgressive", "cmyk-progressive.jpg", "cmyk-progressive.ref.ppm", 32,
                    false},
        JpegFixture{"Ycck", "ycck.jpg", "ycck.ref.ppm", 32, false},
        JpegFixture{"CmykCutInItsData", "cmyk-cut.jpg", "cmyk-cut.ref.ppm", 32, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The flags are asked for right after LoadFromStream, with no call of Decode, so they have to come
// from what loading alone reads.
TEST_F(JpegTest, HeaderTellsGreyScaleAndProgressive) {
    TJPEGImage grey, prog, base;
    grey.LoadFromStream(ReadData("jpeg/grey.jpg"));
    prog.LoadFromStream(ReadData("jpeg/progressive.jpg"));
    base.LoadFromStream(ReadData("jpeg/baseline.jpg"));
    EXPECT_TRUE(grey.IsGrayscaleFile());
    EXPECT_FALSE(grey.IsProgressiveFile());
    EXPECT_TRUE(prog.IsProgressiveFile());
    EXPECT_FALSE(prog.IsGrayscaleFile());
    EXPECT_FALSE(base.IsProgressiveFile() || base.IsGrayscaleFile());
}

TEST_F(JpegTest, DefaultsFollowTheScreenDepth) {
    TJPEGSettings s = JPEGDefaults();
    EXPECT_EQ(s.CompressionQuality, 90);
    EXPECT_FALSE(s.Grayscale);
    EXPECT_EQ(s.Performance, TJPEGPerformance::jpBestQuality);
    EXPECT_EQ(s.PixelFormat, TJPEGPixelFormat::jf24Bit);
    EXPECT_FALSE(s.ProgressiveDisplay);
    EXPECT_FALSE(s.ProgressiveEncoding);
    EXPECT_EQ(s.Scale, TJPEGScale::jsFullSize);
    EXPECT_TRUE(s.Smoothing);
    // Among these depths the format turns between 16 and 8 bits: 16 still gives jf24Bit, 8 and 4
    // give jf8Bit. The last check goes through the constructor, which must put the same default
    // into Settings.
    EXPECT_EQ(JPEGDefaults(DisplayFacts{16}).PixelFormat, TJPEGPixelFormat::jf24Bit);
    EXPECT_EQ(JPEGDefaults(DisplayFacts{8}).PixelFormat, TJPEGPixelFormat::jf8Bit);
    EXPECT_EQ(TJPEGImage(DisplayFacts{4}).Settings.PixelFormat, TJPEGPixelFormat::jf8Bit);
}

TEST_F(JpegTest, SaveIsBaselineColourQuality90WhateverThePixelFormat) {
    const Bitmap source = FromPnm(ReadPnm("jpeg/source.ppm"));
    const auto want = ReadData("jpeg/source.q90.jpg");
    for (PixelFormat f : {PixelFormat::Bit24, PixelFormat::Device, PixelFormat::Bit32}) {
        // Each format starts from a new copy of the source, so no conversion works on the result
        // of the one before it.
        Bitmap picture = source;
        picture.SetPixelFormat(f);
        EXPECT_EQ(EncodePicture(FileKind::Jpeg, picture), want) << FormatName(f);
    }
    // An 8-bit picture is compressed from its colours: those of the 200-colour PCX fixture, each
    // an index into a palette of them in order of first appearance.
    const Pnm colours = ReadPnm("pcx/pcx256.ref.ppm");
    Bitmap indexed(colours.Width, colours.Height, PixelFormat::Bit8);
    Palette palette;
    for (int y = 0; y < colours.Height; ++y)
        for (int x = 0; x < colours.Width; ++x) {
            // For a colour not met before, find returns end(), and the distance from begin() is
            // the palette's present size, the very index push_back gives the colour two lines on.
            // The first pixel finds an empty palette, gets index 0 and becomes entry 0. The index
            // must be taken before push_back, which may move the entries and leave the iterator
            // dangling.
            const auto at = std::find(palette.begin(), palette.end(), colours.At(x, y));
            indexed.SetRawPixel(x, y, static_cast<std::uint32_t>(at - palette.begin()));
            if (at == palette.end()) palette.push_back(colours.At(x, y));
        }
    // Indices of an 8-bit picture run from 0 to 255, so more than 256 colours could not be told
    // apart and the comparisons below would mean nothing.
    ASSERT_LE(palette.size(), 256u);
    indexed.SetPalette(palette);
    // Checks the indexed picture before it is compressed, so that a mistake in building it is not
    // taken for one of the encoder.
    EXPECT_EQ(FirstDifference(indexed, colours), "");
    EXPECT_EQ(EncodePicture(FileKind::Jpeg, indexed), ReadData("jpeg/pcx256.q90.jpg"));
}

TEST_F(JpegTest, SavedJpegOpensAgainCloseToTheOriginal) {
    Bitmap picture(24, 16, PixelFormat::Device);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) picture.SetPixel(x, y, x < 12 ? RGB(200, 100, 50) : clNavy);
    Bitmap again = DecodePicture(FileKind::Jpeg, EncodePicture(FileKind::Jpeg, picture));
    ASSERT_EQ(again.Width(), 24);
    ASSERT_EQ(again.Height(), 16);
    // The two colours meet at column 12, inside the 8-pixel block of columns 8 to 15. Columns 0,
    // 5, 18 and 23 lie in the blocks beside it, away from the edge, where a tolerance of 3 a
    // channel can hold.
    for (int y = 0; y < 16; ++y)
        for (int x : {0, 5, 18, 23}) {
            TColor a = picture.Pixel(x, y), b = again.Pixel(x, y);
            EXPECT_NEAR(int(GetRValue(a)), int(GetRValue(b)), 3) << x << "," << y;
            EXPECT_NEAR(int(GetGValue(a)), int(GetGValue(b)), 3) << x << "," << y;
            EXPECT_NEAR(int(GetBValue(a)), int(GetBValue(b)), 3) << x << "," << y;
        }
}

// Every width, a few pixels at a time or one: an opened picture's fourth bytes are all 0.
TEST_F(JpegTest, OpenedPictureHasEveryFourthByteZeroAtEveryWidth) {
    // The widths lie on and around multiples of 4, 8 and 16, where a loop that takes several
    // pixels at a time hands over to one that takes the rest singly.
    for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33}) {
        Bitmap picture(w, 3, PixelFormat::Bit24);
        // The red value is (40 * x) % 256, which wraps within the wider rows: x = 7 gives 280,
        // stored as 24. Green reaches 180 in the last of the three rows.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) picture.SetPixel(x, y, RGB(40 * x % 256, 90 * y, 200));
        const Bitmap opened = DecodePicture(FileKind::Jpeg, EncodePicture(FileKind::Jpeg, picture));
        ASSERT_EQ(opened.Format(), PixelFormat::Device);
        ASSERT_EQ(opened.Width(), w);
        EXPECT_EQ(NonZeroFourthBytes(opened), 0) << "width " << w;
    }
}

// A picture opened from a JPEG takes memory that is not cleared first: what an earlier picture
// left there (a small one's heap block, a large one's kept block) must not show through.
TEST_F(JpegTest, OpenedPictureShowsNothingOfTheMemoryBeforeIt) {
    for (const auto& [w, h] : {std::pair{13, 5}, std::pair{1200, 1000}}) {
        Bitmap picture(w, h, PixelFormat::Bit24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) picture.SetPixel(x, y, RGB(x % 256, y % 256, 90));
        const std::vector<std::uint8_t> file = EncodePicture(FileKind::Jpeg, picture);
        // This picture is decoded before memory of its size is filled with the pattern below, and
        // it is what the later decodings are compared with.
        const Bitmap clean = DecodePicture(FileKind::Jpeg, file);
        for (int round = 0; round < 3; ++round) {
            {
                // The inner block ends the life of the filled picture before the next decoding.
                // Were it still alive, its memory could not be given to the new picture and the
                // test would show nothing.
                Bitmap dirty = Bitmap::Unfilled(w, h, PixelFormat::Device);
                std::memset(dirty.Bits(), 0xA5, dirty.ByteSize());
            }
            const Bitmap opened = DecodePicture(FileKind::Jpeg, file);
            EXPECT_TRUE(SamePicture(opened, clean)) << w << " x " << h;
            EXPECT_EQ(NonZeroFourthBytes(opened), 0) << w << " x " << h;
        }
    }
}

// No file holds a picture without pixels: compressing one fails instead of giving no bytes.
TEST_F(JpegTest, EmptyPictureIsRefused) {
    const std::string refused = JpegErrorText(JERR_EMPTY_IMAGE);
    // A compression that succeeds gives the text "no error", which differs from the expected text
    // and so shows up in the failure message. Exceptions other than Error are not caught here and
    // fail the test through GoogleTest.
    const auto message = [](const auto& compress) {
        try {
            compress();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Emptiness is tried in both directions and by both routes: width 0 through EncodePicture,
    // height 0 through TCompress.
    EXPECT_EQ(message([] { EncodePicture(FileKind::Jpeg, Bitmap(0, 5, PixelFormat::Bit24)); }),
              refused);
    EXPECT_EQ(message([] { TCompress().CompressToStream(Bitmap(7, 0)); }), refused);
}

// One TCompress serves for the whole test. Its settings stay from one call to the next, so each
// step changes what differs from the step before.
TEST_F(JpegTest, CompressUsesItsOwnQualityProgressiveAndGreyScale) {
    const Bitmap source = FromPnm(ReadPnm("jpeg/source.ppm"));
    TCompress comp;
    EXPECT_EQ(comp.CompressionQuality, 0);
    EXPECT_EQ(comp.PixelFormat, TJPEGPixelFormat::jf24Bit);
    EXPECT_FALSE(comp.Progressive || comp.Grayscale);
    // Quality 0 as never set: libjpeg compresses it as 1.
    EXPECT_EQ(comp.CompressToStream(source), ReadData("jpeg/source.q1.jpg"));
    comp.CompressionQuality = 90;
    EXPECT_EQ(comp.CompressToStream(source), ReadData("jpeg/source.q90.jpg"));
    comp.Progressive = true;
    EXPECT_EQ(comp.CompressToStream(source), ReadData("jpeg/source.q90prog.jpg"));
    // Switched off again before the grey case: the reference for it is the grey file without the
    // progressive setting.
    comp.Progressive = false;
    comp.Grayscale = true;
    EXPECT_EQ(comp.CompressToStream(source), ReadData("jpeg/source.q90grey.jpg"));
}

TEST_F(JpegTest, CompressToFileWritesTheSameBytesOverAnOldFile) {
    TempDir dir;
    const Bitmap source = FromPnm(ReadPnm("jpeg/source.ppm"));
    // The old file is 5000 bytes of 0xAA, so anything left of it after the writing would show in
    // the comparison of the whole file.
    WriteBytes(dir / "test.jpg", std::vector<std::uint8_t>(5000, 0xAA));
    TCompress comp;
    // Written as 100 minus a degree of 10, the relation the command line test below relies on:
    // degree 10 must give the same bytes as quality 90.
    comp.CompressionQuality = 100 - 10;
    CompressToFile(comp, source, dir / "test.jpg");
    EXPECT_EQ(ReadBytes(dir / "test.jpg"), ReadData("jpeg/source.q90.jpg"));
    // The folder "missing" was not made, so the file cannot be created, and this has to come out
    // as an Error and not pass in silence.
    EXPECT_THROW(CompressToFile(comp, source, dir / "missing/test.jpg"), Error);
}

struct BadJpeg {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::string Text; // the error's text
};
void PrintTo(const BadJpeg& c, std::ostream* os) {
    *os << c.Name;
}

// baseline.jpg claiming another size in its frame header.
std::vector<std::uint8_t> WithSize(unsigned width, unsigned height) {
    // Looks for the marker FF C0, the baseline frame header. Two bytes of length and one of
    // precision follow it, so the height stands at i + 5 and i + 6 and the width at i + 7 and i +
    // 8, high byte first: 30000 is 0x7530 and is stored as 75 30. Sizes must fit in 16 bits.
    auto b = ReadData("jpeg/baseline.jpg");
    // The bound i + 8 < size keeps the last byte written, the low byte of the width, inside the
    // file.
    for (std::size_t i = 0; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<std::uint8_t>(height >> 8);
            b[i + 6] = static_cast<std::uint8_t>(height);
            b[i + 7] = static_cast<std::uint8_t>(width >> 8);
            b[i + 8] = static_cast<std::uint8_t>(width);
            return b;
        }
    ADD_FAILURE() << "no frame header";
    return b;
}

std::vector<BadJpeg> BadJpegs() {
    std::string garbage = "GIF89a is not what this is";
    auto head = ReadData("jpeg/baseline.jpg");
    // The 120 bytes left end before the first scan, so libjpeg reaches the end of its input
    // without an image and reports JERR_NO_IMAGE.
    head.resize(120);
    // The last three cases separate two limits. A width of 65501 is one more than libjpeg takes,
    // so libjpeg's own error is expected. 65500 passes there, but 65500 x 4100 is 268,550,000
    // pixels for a file of baseline.jpg's length, and the answer is kTooLargeText, as for 30000 x
    // 30000.
    return {
        {"Garbage", {garbage.begin(), garbage.end()}, JpegErrorText(JERR_NO_SOI)},
        {"Empty", {}, JpegErrorText(JERR_INPUT_EMPTY)},
        {"CutInTheHeader", head, JpegErrorText(JERR_NO_IMAGE)},
        {"HugeSizeInATinyFile", WithSize(30000, 30000), kTooLargeText},
        {"WiderThanTheFormatAllows", WithSize(65501, 8), JpegErrorText(JERR_IMAGE_TOO_BIG)},
        {"WidestTooTallForTheBytes", WithSize(65500, 4100), kTooLargeText},
    };
}

class BadJpegTest : public JpegTest, public ::testing::WithParamInterface<BadJpeg> {};

TEST_P(BadJpegTest, FailsWithItsText) {
    const auto& c = GetParam();
    try {
        DecodePicture(FileKind::Jpeg, c.Bytes);
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        // Text is a std::string, so this compares the characters and not two pointers.
        EXPECT_EQ(e.what(), c.Text);
    }
}

// BadJpegs is called while the tests are being registered, so baseline.jpg is read before the
// first test body runs.
INSTANTIATE_TEST_SUITE_P(Files, BadJpegTest, ::testing::ValuesIn(BadJpegs()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A progressive grey picture of `scans` scans, each the DC scan again with one byte of data: a
// quantisation table, the frame, a DC table of one code (category 0), then the scans. libjpeg
// warns of the repeated scans and decodes each over the whole picture.
std::vector<std::uint8_t> ManyScans(int width, int height, int scans) {
    std::vector<std::uint8_t> b = {0xFF, 0xD8};
    // Appends one marker segment. The length field counts its own two bytes but not the marker,
    // hence the + 2: the 65 bytes of the quantisation table give 67, written as 00 43.
    auto segment = [&b](std::uint8_t marker, std::vector<std::uint8_t> payload) {
        const std::size_t n = payload.size() + 2;
        b.insert(b.end(), {0xFF, marker, std::uint8_t(n >> 8), std::uint8_t(n)});
        b.insert(b.end(), payload.begin(), payload.end());
    };
    // One byte for the precision and number of the table, set to 0 below, and 64 divisors of 1.
    std::vector<std::uint8_t> dqt(65, 1);
    dqt[0] = 0;
    segment(0xDB, dqt);
    // Progressive frame: 8 bits a sample, height before width, then one component with id 1,
    // sampling 1 x 1 and quantisation table 0.
    segment(0xC2, {8, std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8),
                   std::uint8_t(width), 1, 1, 0x11, 0});
    // 18 bytes are one for the class and number of the table, 16 counts of codes by length, and
    // one symbol. Index 1 is thus the count for length 1, and the symbol at the end stays 0.
    std::vector<std::uint8_t> dht(18, 0);
    dht[1] = 1; // one code of length 1, for category 0
    segment(0xC4, dht);
    for (int i = 0; i < scans; ++i) {
        // One component, id 1, table 0, coefficients 0 to 0 at full precision: the DC scan. With
        // its byte of data a scan takes 11 bytes of the file.
        segment(0xDA, {1, 1, 0, 0, 0, 0});
        // The one code of the table is a single 0 bit, so this byte holds eight codes, for eight
        // blocks without change. Where the picture has more blocks, libjpeg runs into the next
        // marker and goes on with zeros, with a warning.
        b.push_back(0);
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// The error a TJPEGImage's load of the bytes throws; "loaded" when there is none.
std::string LoadError(const std::vector<std::uint8_t>& bytes) {
    // Loads and does not decode, so an error text returned from here proves that the file was
    // refused in LoadFromStream.
    try {
        TJPEGImage jpeg;
        jpeg.LoadFromStream(bytes);
        return "loaded";
    } catch (const Error& e) {
        return e.what();
    }
}

TEST_F(JpegTest, FilesOfMoreScansThanTheLimitAreRefusedBeforeDecoding) {
    // 32767 x 32767 would take minutes a scan if it were decoded.
    const struct {
        int Side, Scans;
        bool Opens;
    } cases[] = {{64, 1, true},
                 {64, kMaxJPEGScans, true},
                 {64, kMaxJPEGScans + 1, false},
                 {32767, kMaxJPEGScans + 1, false},
                 {4096, 10000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Side) + " with " + std::to_string(c.Scans) + " scans");
        // The size of the file depends on the number of scans and not on Side: 10000 scans are
        // about 110,000 bytes at any size of picture. A refusal therefore cannot rest on the
        // length of the file alone.
        const auto bytes = ManyScans(c.Side, c.Side, c.Scans);
        // Files within the limit are decoded in full. For the others LoadError is used, which
        // never calls Decode, so the large sides cost no decoding time even if the check were to
        // fail.
        if (c.Opens)
            EXPECT_EQ(DecodePicture(FileKind::Jpeg, bytes).Width(), c.Side);
        else
            EXPECT_EQ(LoadError(bytes), kJPEGTooManyScansText);
    }
}

// The coefficients of `file` again, in the scans of `script`, as libjpeg transcodes a file without
// a loss: both files decode to the same picture.
std::vector<std::uint8_t> Rescanned(const std::vector<std::uint8_t>& file,
                                    const std::vector<jpeg_scan_info>& script) {
    // Two libjpeg objects work together: `in` owns the coefficient arrays and `out` reads them, so
    // `in` must live until jpeg_finish_compress has run. The standard error handler ends the
    // process on a fatal error, so `file` has to be a well-formed JPEG.
    jpeg_decompress_struct in{};
    jpeg_error_mgr inErr{}, outErr{};
    in.err = jpeg_std_error(&inErr);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_compress_struct out{};
    out.err = jpeg_std_error(&outErr);
    jpeg_create_compress(&out);
    // With a null buffer and size 0, jpeg_mem_dest allocates the output itself and enlarges it as
    // needed. The final address and size are stored by jpeg_finish_compress, and the buffer is the
    // caller's to free.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &bytes, &size);
    jpeg_copy_critical_parameters(&in, &out);
    // Set after jpeg_copy_critical_parameters, which resets the parameters to their defaults and
    // would drop the script. libjpeg keeps the pointer, so `script` must stay alive until the
    // compression is finished.
    out.scan_info = script.data();
    out.num_scans = static_cast<int>(script.size());
    // Has libjpeg work out Huffman tables that suit the scans of this script.
    out.optimize_coding = TRUE;
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    std::vector<std::uint8_t> result(bytes, bytes + size);
    jpeg_destroy_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    std::free(bytes);
    return result;
}

// 498 scans of a colour file: the DC of all three components in three bit planes, then each AC
// coefficient of each component alone, in three bit planes up to the 39th and in two after it.
std::vector<jpeg_scan_info> FineScans() {
    std::vector<jpeg_scan_info> script;
    // The first DC scan sends the values without their two lowest bits (high 0, low 2); the next
    // two add one bit each, as high 2, low 1 and high 1, low 0. Each refinement must name the low
    // position of the scan before it as its high one.
    for (int al = 2; al >= 0; --al)
        script.push_back({3, {0, 1, 2}, 0, 0, al == 2 ? 0 : al + 1, al});
    // A progressive AC scan can hold a single component, hence the loop over c. For one component
    // 39 coefficients in three scans and 24 in two make 117 + 48 = 165 scans; three components and
    // the three DC scans give 498.
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; ++k)
            for (int al = k <= 39 ? 2 : 1; al >= 0; --al)
                script.push_back({1, {c}, k, k, al == (k <= 39 ? 2 : 1) ? 0 : al + 1, al});
    return script;
}

// The file with the data of its scans taken out: every scan is there, and none carries a byte.
std::vector<std::uint8_t> WithoutScanData(const std::vector<std::uint8_t>& file) {
    // Copies the two bytes of the start marker, then goes from segment to segment. The lengths in
    // the file are followed as they stand, so the input must be well formed, as Rescanned's output
    // is.
    std::vector<std::uint8_t> out(file.begin(), file.begin() + 2);
    std::size_t i = 2;
    // Stops at the end marker, which is added again below, or where fewer than the four bytes of a
    // marker and its length are left.
    while (i + 4 <= file.size() && file[i] == 0xFF && file[i + 1] != 0xD9) {
        const std::size_t length = (std::size_t(file[i + 2]) << 8) | file[i + 3];
        out.insert(out.end(), file.begin() + std::ptrdiff_t(i),
                   file.begin() + std::ptrdiff_t(i + 2 + length));
        i += 2 + length;
        // By now i is past the segment, so i - 2 - length is its start and one more is its marker
        // code. Coded data follows a scan header (DA); after other segments the next marker comes
        // at once.
        if (file[i - 2 - length + 1] != 0xDA) continue;
        // Skips the coded data. FF 00 is a data byte FF with its stuffing, and FF D0 to FF D7 are
        // restart markers within the scan, so neither ends it; another code after FF does.
        while (i + 1 < file.size() &&
               !(file[i] == 0xFF && file[i + 1] != 0 && (file[i + 1] < 0xD0 || file[i + 1] > 0xD7)))
            ++i;
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Each scan passes over the blocks it covers, whatever it carries: a real photograph of 498 scans
// brings the bytes for them and opens as its baseline file does, the same scans without their
// bytes are refused before anything is decoded.
TEST_F(JpegTest, ScansAreRefusedWhenTooManyForTheBytesThatCarryThem) {
    TJPEGSettings settings;
    settings.CompressionQuality = 85;
    const std::vector<std::uint8_t> baseline = CompressJPEG(Noise3000x2000(), settings);
    const std::vector<std::uint8_t> fine = Rescanned(baseline, FineScans());
    // Guards the example itself: if the script changed its length, the claims about 498 scans
    // would no longer describe what is tested.
    ASSERT_EQ(FineScans().size(), 498u);
    // Both files hold the same coefficients, so the pictures must be equal exactly and not just
    // nearly. It also shows that 498 scans are within the plain limit on their number.
    EXPECT_TRUE(
        SamePicture(DecodePicture(FileKind::Jpeg, fine), DecodePicture(FileKind::Jpeg, baseline)));
    const std::vector<std::uint8_t> empty = WithoutScanData(fine);
    ASSERT_LT(empty.size(), 32000u);
    // Counts of 30, 100 and 400 are below the 498 that opened above, so these refusals come from
    // setting the scans against the bytes, although the text is the same. ManyScans brings one
    // byte a scan for 512 x 512 = 262,144 blocks.
    for (const auto& bytes : {empty, EmptyScansJpeg(4096, 4096, 100),
                              EmptyScansJpeg(4096, 4096, 30, 0xCA), ManyScans(4096, 4096, 400)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(LoadError(bytes), kJPEGTooManyScansText);
    }
    // A few scans of a small picture cost little, with or without bytes; so does arithmetic
    // coding's one scan without data (zeros are read past its end).
    EXPECT_EQ(DecodePicture(FileKind::Jpeg, EmptyScansJpeg(64, 64, kMaxJPEGScans)).Width(), 64);
    EXPECT_EQ(DecodePicture(FileKind::Jpeg, ArithmeticJpeg(3000, 2000)).Height(), 2000);
}

// Refused before the picture or libjpeg's buffers are made: under a limit of the address space
// 64 MB above what the program takes, the 7 KB file of 500 empty scans at 16384 x 16383 and its
// arithmetic-coded twin are refused for their scans, and a progressive 4:4:4 file whose
// coefficients alone pass the bitmap limit for its size. Run in a child process, which the limit
// binds alone.
TEST_F(JpegTest, HostileFilesAreRefusedBeforeAnythingOfTheirSizeIsAllocated) {
    // Without a way to limit the address space the test could pass without having tested anything,
    // so it is reported as skipped.
    if (!RASTO_ADDRESS_LIMITS) GTEST_SKIP() << "no limit of the address space here";
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        const char* Text;
    } cases[] = {
        {"EmptyScans", EmptyScansJpeg(16384, 16383, 500), kJPEGTooManyScansText},
        {"ArithmeticEmptyScans", EmptyScansJpeg(16384, 16383, 40, 0xCA), kJPEGTooManyScansText},
        {"CoefficientsPastTheLimit", EmptyScansJpeg(16384, 16383, 1, 0xC2, 0x11), kTooLargeText},
    };
    (void)DecodePicture(FileKind::Jpeg, ReadData("jpeg/progressive.jpg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The limit stays on the process that sets it, so each case gets a child of its own. The
        // child answers with its exit status, which is how the outcome reaches the expectation
        // below.
        const int status = ExitStatusInChild([&c] {
            // The limit is a total, so the 64 << 20 = 67,108,864 bytes are added to what the
            // process already takes. At 16384 x 16383 a picture of three bytes a pixel alone would
            // need 805,257,216 bytes and could not be allocated.
            LimitAddressSpace(AddressSpace() + (64u << 20));
            try {
                DecodePicture(FileKind::Jpeg, c.Bytes);
                return 2;
            } catch (const Error& e) {
                return std::strcmp(e.what(), c.Text) == 0 ? 0 : 1;
            }
        });
        EXPECT_EQ(status, 0) << "1: another error, 2: it opened, 100: no memory";
    }
}

// Unlike a cut in the header, a cut in the coded data is no error: a picture must come back that
// agrees with the stored reference.
TEST_F(JpegTest, FileCutInItsDataOpensWholeAsLibjpegCompletesIt) {
    Bitmap opened = DecodePicture(FileKind::Jpeg, ReadData("jpeg/cut.jpg"));
    EXPECT_EQ(FirstDifference(opened, ReadPnm("jpeg/cut.ref.ppm")), "");
}

// The file without its Adobe marker (APP14): libjpeg then takes four channels for CMYK, and
// their values as Adobe's inverted ones all the same, as djpeg does.
TEST_F(JpegTest, CmykWithoutTheAdobeMarkerOpensAlike) {
    std::vector<std::uint8_t> bytes = ReadData("jpeg/cmyk.jpg");
    // Starts behind the two bytes of the start marker and goes through the segments up to the
    // first scan header (DA), behind which coded data and not a segment follows.
    std::size_t i = 2;
    bool removed = false;
    while (i + 4 <= bytes.size() && bytes[i] == 0xFF && bytes[i + 1] != 0xDA) {
        const std::size_t length = (std::size_t(bytes[i + 2]) << 8) | bytes[i + 3];
        if (bytes[i + 1] == 0xEE) {
            bytes.erase(bytes.begin() + std::ptrdiff_t(i),
                        bytes.begin() + std::ptrdiff_t(i + 2 + length));
            removed = true;
            // i stays where it is: after the erasure the next segment begins at this very
            // position, and moving on by the length would miss it.
            continue;
        }
        i += 2 + length;
    }
    // Without this the test would pass on a file that never had the marker, and prove nothing
    // about its absence.
    ASSERT_TRUE(removed);
    EXPECT_EQ(FirstDifference(DecodePicture(FileKind::Jpeg, bytes), ReadPnm("jpeg/cmyk.ref.ppm")),
              "");
}

// On a screen of 256 colours libjpeg quantises the four channels with its one-pass quantiser and
// dithers; each palette colour is its CMYK entry turned into RGB, so the picture keeps the
// colours of the true-colour one on average.
TEST_F(JpegTest, CmykOn256ColourScreenIsQuantisedToItsColours) {
    for (const char* name : {"cmyk", "ycck"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadData(std::string("jpeg/") + name + ".jpg");
        const Pnm ref = ReadPnm(std::string("jpeg/") + name + ".ref.ppm");
        TJPEGImage jpeg(DisplayFacts{8});
        jpeg.LoadFromStream(bytes);
        const Bitmap decoded = jpeg.Decode();
        ASSERT_EQ(decoded.Format(), PixelFormat::Bit8);
        EXPECT_LE(decoded.GetPalette().size(), std::size_t(kJPEGColors));
        const Bitmap opened = DecodePicture(FileKind::Jpeg, bytes, DisplayFacts{8});
        ASSERT_EQ(opened.Width(), ref.Width);
        ASSERT_EQ(opened.Height(), ref.Height);
        // First index 0 is the opened picture and 1 the true-colour reference; the second index is
        // the channel.
        double sum[2][3] = {};
        for (int y = 0; y < ref.Height; ++y)
            for (int x = 0; x < ref.Width; ++x) {
                ASSERT_EQ(opened.Pixel(x, y), decoded.Pixel(x, y));
                const TColor c[2] = {opened.Pixel(x, y), ref.At(x, y)};
                for (int k = 0; k < 2; ++k) {
                    sum[k][0] += GetRValue(c[k]);
                    sum[k][1] += GetGValue(c[k]);
                    sum[k][2] += GetBValue(c[k]);
                }
            }
        const double n = double(ref.Width) * ref.Height;
        // Dithering spreads the error of a pixel over its neighbours, so single pixels may differ
        // widely from the reference while the mean of a channel stays near it. The tolerance of 6
        // is therefore put on the means.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(sum[0][ch] / n, sum[1][ch] / n, 6.0) << ch;
    }
}

// A picture's bytes, or the text of the error that came instead.
struct Outcome {
    // Holds a value when opening succeeded, and Text is then empty; after an Error it holds none.
    // Success is told by this member and not by Text.
    std::optional<Bitmap> Picture;
    std::string Text;
};

// The opening has to happen inside the callable, because that is what runs within the try.
// Exceptions other than Error pass through and fail the test that called.
template <class Open> Outcome OutcomeOf(Open&& open) {
    try {
        return {open(), {}};
    } catch (const Error& e) {
        return {std::nullopt, e.what()};
    }
}

void ExpectSameOutcome(const Outcome& file, const Outcome& memory) {
    // ASSERT_EQ leaves this function on a mismatch, so below it both sides have a picture or both
    // have none, and looking into file.Picture is allowed once memory.Picture is set.
    ASSERT_EQ(file.Picture.has_value(), memory.Picture.has_value()) << file.Text << memory.Text;
    if (memory.Picture)
        EXPECT_TRUE(SamePicture(*file.Picture, *memory.Picture));
    else
        EXPECT_EQ(file.Text, memory.Text);
}

// A file and the variants of it a reader meets: whole, cut short and with a byte changed.
struct JpegVariants {
    std::string Name;
    // Pairs of a label for the failure message and the bytes. The labels also tell the kinds of
    // variant apart in a later test, which looks for those that start with "cut".
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Files;
};
void PrintTo(const JpegVariants& c, std::ostream* os) {
    *os << c.Name;
}

JpegVariants VariantsOf(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    JpegVariants v{name, {{"whole", bytes}}};
    const std::size_t n = bytes.size();
    // The unsigned n - 2 and n - 3 wrap to huge values for a file shorter than that, and the
    // comparison with n drops them along with positions past the end. A file of 100 bytes is cut
    // to 2, 33, 50, 98 and 99, and 150 is left out.
    for (std::size_t cut : {std::size_t(2), std::size_t(150), n / 3, n / 2, n - 2, n - 1})
        if (cut < n)
            v.Files.emplace_back("cut to " + std::to_string(cut),
                                 std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    for (std::size_t at : {std::size_t(3), std::size_t(25), n / 2, n - 3})
        if (at < n) {
            auto changed = bytes;
            // XOR with a value other than 0 is sure to change the byte: FF becomes A5.
            changed[at] ^= 0x5A;
            v.Files.emplace_back("changed at " + std::to_string(at), changed);
        }
    return v;
}

// Every fixture and fuzz seed, and files at the scan limit and over it.
std::vector<JpegVariants> AllJpegVariants() {
    std::vector<JpegVariants> all;
    const struct {
        const char* Kind;
        const char* Folder;
    } folders[] = {{"fixture_", "/formats/data/jpeg"}, {"seed_", "/../fuzz/corpus/jpeg"}};
    for (const auto& folder : folders)
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(RASTO_TEST_DATA) + folder.Folder)) {
            const std::string name = entry.path().filename().string();
            // Notes and reference pictures lie in the same folders as the JPEG files and are
            // passed over. A reference in another format would have to be added here.
            if (name.ends_with(".md") || name.ends_with(".ppm") || name.ends_with(".pgm")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // The prefix for the folder keeps a fixture and a seed with the same file name apart,
            // as the names become names of tests.
            all.push_back(VariantsOf(folder.Kind + name,
                                     std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                                               std::istreambuf_iterator<char>())));
        }
    all.push_back(VariantsOf("scans_at_the_limit", ManyScans(64, 64, kMaxJPEGScans)));
    all.push_back(VariantsOf("scans_over_the_limit", ManyScans(64, 64, kMaxJPEGScans + 1)));
    // directory_iterator gives the entries in no fixed order; sorting makes the list, and with it
    // the order of the tests, the same from run to run.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return all;
}

class JpegWindowTest : public JpegTest, public ::testing::WithParamInterface<JpegVariants> {};

TEST_P(JpegWindowTest, FileReadAWindowAtATimeDecodesAsFromMemory) {
    for (const auto& variant : GetParam().Files) {
        const std::vector<std::uint8_t>& bytes = variant.second;
        for (int depth : {32, 8}) {
            const DisplayFacts screen{depth};
            // Decoded once from memory for each depth and used as the expectation for the three
            // windows, errors included.
            const Outcome memory =
                OutcomeOf([&] { return DecodePicture(FileKind::Jpeg, bytes, screen); });
            // With a window of one byte whatever is longer crosses a border between windows, 7
            // bytes put the borders at odd places, and the last size is the program's own.
            for (std::size_t window : {std::size_t(1), std::size_t(7), kJPEGWindowBytes}) {
                SCOPED_TRACE(variant.first + " at depth " + std::to_string(depth) + ", window " +
                             std::to_string(window));
                // Made anew for each window, so that `Largest` tells of this decoding alone.
                const FileLikeSource file(bytes);
                DisplayFacts reading = screen;
                reading.WindowBytes = window;
                ExpectSameOutcome(OutcomeOf([&] { return DecodeJpeg(file, reading); }), memory);
                // Equal pictures are not enough: `Largest` may not pass the window either.
                EXPECT_LE(file.Largest, window);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegWindowTest, ::testing::ValuesIn(AllJpegVariants()),
                         [](const auto& info) {
                             // Names of tests may hold letters, digits and underscores, so the
                             // rest is replaced: fixture_netpbm-prog.jpg becomes
                             // fixture_netpbm_prog_jpg. The cast is needed because std::isalnum is
                             // not defined for negative values of char.
                             std::string n = info.param.Name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(JpegTest, TheWindowedFilesMeetBothPicturesAndErrors) {
    // Both sides of the comparison above are met, pictures from cut files among them.
    int pictures = 0, errors = 0, cutPictures = 0;
    for (const JpegVariants& file : AllJpegVariants())
        for (const auto& variant : file.Files) {
            const Outcome memory =
                OutcomeOf([&] { return DecodePicture(FileKind::Jpeg, variant.second); });
            (memory.Picture ? pictures : errors)++;
            // Relies on the labels given in VariantsOf, "cut to" and a number. With another
            // wording there this count would stay at 0 and the last expectation would fail.
            if (memory.Picture && variant.first.starts_with("cut")) ++cutPictures;
        }
    EXPECT_GT(pictures, 50);
    EXPECT_GT(errors, 50);
    EXPECT_GT(cutPictures, 10);
}

TEST_F(JpegTest, LargeFileOpensAsFromMemory) {
    // Noise compresses badly: the file is far larger than the first bytes read of it.
    Bitmap noise(400, 400, PixelFormat::Bit24);
    // A fixed seed gives the same noise in each run, and so a file of the same size for the
    // assertion on its length.
    std::mt19937 random(12);
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width() * 3; ++x)
            noise.ScanLine(y)[x] = static_cast<std::uint8_t>(random());
    TJPEGSettings best;
    best.CompressionQuality = 100;
    best.ProgressiveEncoding = true;
    const auto whole = CompressJPEG(noise, best);
    // More than three windows, so the reading has to refill several times, and the second file
    // below can be cut from it.
    ASSERT_GT(whole.size(), 3 * kJPEGWindowBytes);
    TempDir dir;
    // The cut leaves two full windows and five bytes of a third. The last file brings 20000 scans
    // in some 220,000 bytes; 10000 are refused already, so it stands for a long file that ends in
    // an error.
    const std::vector<std::vector<std::uint8_t>> files = {
        whole, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 2 * kJPEGWindowBytes + 5),
        ManyScans(64, 64, 20000)};
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes.size());
        ASSERT_GT(bytes.size(), kFileStartBytes);
        WriteBytes(dir / "big.jpg", bytes);
        const Outcome memory = OutcomeOf([&] { return DecodePicture(FileKind::Jpeg, bytes); });
        const Outcome file = OutcomeOf([&] { return OpenPicture(dir / "big.jpg"); });
        // OpenPicture reports a failure with its own general text, whatever the decoder said, so
        // the texts of the two outcomes differ and ExpectSameOutcome would not do for errors.
        if (memory.Picture)
            ExpectSameOutcome(file, memory);
        else
            EXPECT_EQ(file.Text, kOpenFailedText);
    }
}

TEST_F(JpegTest, OpenedByTheJpegExtensionsOnly) {
    TempDir dir;
    auto bytes = ReadData("jpeg/baseline.jpg");
    Pnm ref = ReadPnm("jpeg/baseline.ref.ppm");
    for (const char* name : {"photo.JPG", "photo.jpg", "photo.Jpe", "photo.jpeg"}) {
        WriteBytes(dir / name, bytes);
        EXPECT_EQ(FirstDifference(OpenPicture(dir / name), ref), "") << name;
    }
    // The bytes are those that opened under the other names just before, so the extension alone
    // makes the difference.
    WriteBytes(dir / "photo.jfif", bytes);
    try {
        OpenPicture(dir / "photo.jfif");
        ADD_FAILURE() << "photo.jfif opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kOpenFailedText);
    }
}

TEST_F(JpegTest, SavedUnderAJpegNameAsTheDefaultsSay) {
    TempDir dir;
    Bitmap picture = FromPnm(ReadPnm("jpeg/source.ppm"));
    // The reference is the one for the 24-bit source, so the change to the device format must
    // leave the saved bytes as they were.
    picture.SetPixelFormat(PixelFormat::Device);
    SavePicture(picture, dir / "b.Jpe");
    EXPECT_EQ(ReadBytes(dir / "b.Jpe"), ReadData("jpeg/source.q90.jpg"));
}

} // namespace

namespace {

// rasto-cli jpeg: the optimizer's export on files.
int RunCli(const std::string& args) {
    // The line runs through a shell, which splits it at spaces and drops the program's error
    // output.
    int status = std::system((std::string(RASTO_CLI) + " " + args + " 2>/dev/null").c_str());
    // std::system gives a wait status and not the exit code itself. A program that did not exit
    // normally yields -1, which equals none of the codes expected below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(JpegTest, CliExportsAtQualityHundredMinusTheDegree) {
    TempDir dir;
    WriteBytes(dir / "in.bmp", FromPnm(ReadPnm("jpeg/source.ppm")).SaveToStream());
    struct Case {
        const char* Args;
        const char* Want;
    };
    for (const Case& c : {Case{"--degree 10", "jpeg/source.q90.jpg"},
                          Case{"--progressive --degree 10", "jpeg/source.q90prog.jpg"},
                          Case{"--degree 99", "jpeg/source.q1.jpg"}}) {
        // Each case writes to the same out.jpg, so a failed run has to end the test here; the
        // comparison would otherwise read what the case before had left.
        ASSERT_EQ(RunCli("jpeg " + (dir / "in.bmp") + " " + (dir / "out.jpg") + " " + c.Args), 0)
            << c.Args;
        EXPECT_EQ(ReadBytes(dir / "out.jpg"), ReadData(c.Want)) << c.Args;
    }
    // Status 2 stands for a command line that cannot be used: the degree is left out, or is 100,
    // which would make the quality 0. Status 1 stands for a proper command whose output folder or
    // input file does not exist.
    EXPECT_EQ(RunCli("jpeg " + (dir / "in.bmp") + " " + (dir / "out.jpg")), 2);
    EXPECT_EQ(RunCli("jpeg " + (dir / "in.bmp") + " " + (dir / "out.jpg") + " --degree 100"), 2);
    EXPECT_EQ(RunCli("jpeg " + (dir / "in.bmp") + " " + (dir / "no/out.jpg") + " --degree 5"), 1);
    EXPECT_EQ(RunCli("jpeg " + (dir / "none.bmp") + " " + (dir / "out2.jpg") + " --degree 5"), 1);
    // An input that cannot be read must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out2.jpg"));
}

} // namespace

namespace {

// ---- bands of the decoded picture ---------------------------------------------------------------

// Colour noise over smooth ramps: every block has detail in every channel, so a chroma sample
// taken from the wrong neighbour changes the pixels next to it.
Bitmap Detailed(int width, int height) {
    // The seed is fixed, so two calls with the same size give the same picture.
    Bitmap bmp(width, height, PixelFormat::Bit24);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red rises from left to right and green from top to bottom, both staying below 255;
            // blue repeats along the diagonals, since the & 0xFF lets it wrap.
            const int r = (x * 255) / width, g = (y * 255) / height, b = ((x + y) * 3) & 0xFF;
            // Noise from -32 to 31. It is added to red, taken from green and added by half to
            // blue, so the colour changes from pixel to pixel and not just the brightness. The
            // clamps catch the ends of the ramps, such as red 0 with noise -32.
            const int n = static_cast<int>(random() % 64) - 32;
            bmp.SetPixel(x, y,
                         RGB(std::clamp(r + n, 0, 255), std::clamp(g - n, 0, 255),
                             std::clamp(b + n / 2, 0, 255)));
        }
    return bmp;
}

// A JPEG of a 24-bit picture with the sampling factors given to the first component (the others
// 1 x 1), made here with libjpeg, so files of every subsampling are at hand.
std::vector<std::uint8_t> Sampled(const Bitmap& picture, int h, int v, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    cinfo.input_components = 3;
    // The rows of a Bit24 picture are handed over as they lie in memory, blue first. It has to be
    // set before jpeg_set_defaults, which chooses the colour space of the file by it.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // Must come after jpeg_set_defaults, which sets sampling factors of its own. With the other
    // components left at 1 x 1, 2 and 1 give chroma of half the width (4:2:2), 4 and 1 a quarter
    // (4:1:1).
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines moves next_scanline on, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(picture.ScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied before the free: the buffer was allocated by jpeg_mem_dest, and its final address and
    // size are known once jpeg_finish_compress has run.
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

struct BandFile {
    const char* Name;
    // A function and not the bytes, so a file is made when its test runs and not while the tests
    // are registered. The lambdas in the table must capture nothing to convert to this pointer.
    std::vector<std::uint8_t> (*Bytes)();
    int ScreenDepth;
    TJPEGScale Scale;
};
void PrintTo(const BandFile& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<std::uint8_t> Made(bool progressive, bool grey) {
    TJPEGSettings s;
    s.ProgressiveEncoding = progressive;
    s.Grayscale = grey;
    // 203 x 141 is no multiple of 8 or 16: 203 is 12 * 16 + 11 and 141 is 8 * 16 + 13, so the last
    // blocks in both directions are partly filled.
    return CompressJPEG(Detailed(203, 141), s);
}

// Parts of a picture of width w and height h: x, y, width, height, each inside it.
struct Band {
    const char* Name;
    int X, Y, Width, Height;
};
std::vector<Band> BandsOf(int w, int h) {
    // `at` keeps a start inside the picture and `upTo` keeps an extent between 1 and what is left
    // behind its start, so small pictures still give valid bands. `upTo` needs a start below the
    // size, or the bounds of the clamp would cross. At a width of 43, "off the blocks" starts at
    // 17 and is cut from 45 to 26 columns.
    const auto at = [](int v, int size) { return std::clamp(v, 0, size - 1); };
    const auto upTo = [](int v, int from, int size) { return std::clamp(v, 1, size - from); };
    std::vector<Band> bands = {
        {"whole", 0, 0, w, h},
        {"top rows", 0, 0, w, upTo(17, 0, h)},
        {"middle", w / 3, h / 3, upTo(w / 3 + 1, w / 3, w), upTo(h / 3 + 1, h / 3, h)},
        {"bottom rows", 0, at(h - 13, h), w, upTo(13, at(h - 13, h), h)},
        {"bottom right", at(w - 29, w), at(h - 9, h), upTo(29, at(w - 29, w), w),
         upTo(9, at(h - 9, h), h)},
        {"one row", at(5, w), h / 2, upTo(w - 11, at(5, w), w), 1},
        {"last row", 0, h - 1, w, 1},
        {"one pixel", w / 2, at(h / 2 + 3, h), 1, 1},
        {"left columns", 0, h / 4, upTo(3, 0, w), upTo(h / 2, h / 4, h)},
        {"off the blocks", at(17, w), at(9, h), upTo(45, at(17, w), w), upTo(23, at(9, h), h)},
        {"right columns", at(w - 5, w), 0, upTo(5, at(w - 5, w), w), h},
    };
    return bands;
}

class JpegBandTest : public JpegTest, public ::testing::WithParamInterface<BandFile> {};

TEST_P(JpegBandTest, ABandHasThePixelsOfTheWholeDecodingThere) {
    const BandFile& c = GetParam();
    TJPEGImage jpeg(DisplayFacts{c.ScreenDepth});
    // The scale counts for the whole decoding and the bands alike, and BandsOf is given the size
    // of the scaled picture, so the coordinates of a band are pixels after scaling.
    jpeg.Settings.Scale = c.Scale;
    jpeg.LoadFromStream(c.Bytes());
    const Bitmap whole = jpeg.Decode();
    EXPECT_EQ(jpeg.IsQuantized(), whole.Format() == PixelFormat::Bit8);
    for (const Band& b : BandsOf(whole.Width(), whole.Height())) {
        SCOPED_TRACE(std::string(b.Name) + " at " + std::to_string(b.X) + ", " +
                     std::to_string(b.Y) + ", " + std::to_string(b.Width) + " x " +
                     std::to_string(b.Height));
        // The bands come from one object in no order from top to bottom, going back up several
        // times, so a band must not depend on the one decoded before it.
        const Bitmap band = jpeg.DecodeBand(b.X, b.Y, b.Width, b.Height);
        ASSERT_EQ(band.Width(), b.Width);
        ASSERT_EQ(band.Height(), b.Height);
        EXPECT_EQ(band.Format(), whole.Format());
        // The loop below compares raw pixels, which are indices in a quantised picture. They mean
        // the same colours only if the palettes agree, so a palette worked out from the band alone
        // would fail here.
        EXPECT_EQ(band.GetPalette(), whole.GetPalette());
        int differences = 0;
        // The count goes up just where pixels differ, and the place is reported for the first of
        // them, which keeps a wholly wrong band from flooding the output.
        for (int y = 0; y < b.Height; ++y)
            for (int x = 0; x < b.Width; ++x)
                if (band.RawPixel(x, y) != whole.RawPixel(b.X + x, b.Y + y) && ++differences == 1)
                    ADD_FAILURE() << "first at " << b.X + x << ", " << b.Y + y;
        EXPECT_EQ(differences, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegBandTest,
    ::testing::Values(
        BandFile{"Baseline", [] { return ReadData("jpeg/baseline.jpg"); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Progressive", [] { return ReadData("jpeg/progressive.jpg"); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"NetpbmProgressive", [] { return ReadData("jpeg/netpbm-prog.jpg"); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"GreyScale", [] { return ReadData("jpeg/grey.jpg"); }, 32, TJPEGScale::jsFullSize},
        BandFile{"ImageMagickGreyScale", [] { return ReadData("jpeg/im-grey.jpg"); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"CutShort", [] { return ReadData("jpeg/cut.jpg"); }, 32, TJPEGScale::jsFullSize},
        BandFile{"Cmyk", [] { return ReadData("jpeg/cmyk.jpg"); }, 32, TJPEGScale::jsFullSize},
        BandFile{"CmykProgressiveCutShort", [] { return ReadData("jpeg/cmyk-cut.jpg"); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Ycck", [] { return ReadData("jpeg/ycck.jpg"); }, 32, TJPEGScale::jsFullSize},
        BandFile{"CmykOn256ColourScreen", [] { return ReadData("jpeg/cmyk.jpg"); }, 8,
                 TJPEGScale::jsFullSize},
        BandFile{"BaselineOn256ColourScreen", [] { return ReadData("jpeg/baseline.jpg"); }, 8,
                 TJPEGScale::jsFullSize},
        BandFile{"Made420", [] { return Made(false, false); }, 32, TJPEGScale::jsFullSize},
        // Blocks short of their last coefficients: libjpeg smooths them from their neighbours.
        BandFile{"Made420ProgressiveCutShort",
                 [] {
                     auto bytes = Made(true, false);
                     bytes.resize(bytes.size() / 3);
                     return bytes;
                 },
                 32, TJPEGScale::jsFullSize},
        BandFile{"Made420Progressive", [] { return Made(true, false); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"MadeGreyScale", [] { return Made(false, true); }, 32, TJPEGScale::jsFullSize},
        BandFile{"MadeGreyScaleProgressive", [] { return Made(true, true); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Made420On256ColourScreen", [] { return Made(false, false); }, 8,
                 TJPEGScale::jsFullSize},
        BandFile{"Made420ProgressiveOn256ColourScreen", [] { return Made(true, false); }, 8,
                 TJPEGScale::jsFullSize},
        BandFile{"Made420AtHalfSize", [] { return Made(false, false); }, 32, TJPEGScale::jsHalf},
        BandFile{"MadeProgressiveAtQuarterSize", [] { return Made(true, false); }, 32,
                 TJPEGScale::jsQuarter},
        BandFile{"Sampled444", [] { return Sampled(Detailed(203, 141), 1, 1, false); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Sampled422", [] { return Sampled(Detailed(203, 141), 2, 1, false); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Sampled440", [] { return Sampled(Detailed(203, 141), 1, 2, false); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Sampled411", [] { return Sampled(Detailed(203, 141), 4, 1, false); }, 32,
                 TJPEGScale::jsFullSize},
        BandFile{"Sampled422Progressive", [] { return Sampled(Detailed(203, 141), 2, 1, true); },
                 32, TJPEGScale::jsFullSize},
        BandFile{"Sampled42AtHalfSize", [] { return Sampled(Detailed(203, 141), 4, 2, false); }, 32,
                 TJPEGScale::jsHalf},
        BandFile{"Sampled411Progressive", [] { return Sampled(Detailed(203, 141), 4, 1, true); },
                 32, TJPEGScale::jsFullSize}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JpegTest, ABandOutsideThePictureIsRefused) {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(ReadData("jpeg/baseline.jpg")); // 43 x 29
    // Negative starts, empty extents, and bands that pass the border by one: 39 + 5 = 44 against a
    // width of 43, 25 + 5 = 30 against a height of 29.
    const int bad[][4] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {0, 0, 0, 5},  {0, 0, 5, 0},
                          {39, 0, 5, 5}, {0, 25, 5, 5}, {0, 0, 44, 1}, {0, 0, 1, 30}};
    for (const auto& b : bad) {
        try {
            jpeg.DecodeBand(b[0], b[1], b[2], b[3]);
            ADD_FAILURE() << b[0] << ", " << b[1] << ", " << b[2] << " x " << b[3];
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Band index out of range");
        }
    }
    // The counterpart to the refusals: 38 + 5 = 43 and 24 + 5 = 29 end exactly at the border and
    // are allowed.
    EXPECT_EQ(jpeg.DecodeBand(38, 24, 5, 5).Width(), 5);
}

// A kept bitmap (no compressed data yet) gives its own pixels, in its own format.
TEST_F(JpegTest, ABandOfAKeptBitmapIsThatPartOfIt) {
    Bitmap picture = Detailed(40, 30);
    picture.SetPixelFormat(PixelFormat::Bit8);
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    // False although the kept picture has 8 bits: here the format of the band comes from the
    // assigned bitmap and not from a quantised decoding.
    EXPECT_FALSE(jpeg.IsQuantized());
    const Bitmap band = jpeg.DecodeBand(7, 5, 20, 11);
    EXPECT_EQ(band.Format(), PixelFormat::Bit8);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(band.Pixel(x, y), picture.Pixel(7 + x, 5 + y)) << x << ", " << y;
}

// The file's bytes are kept as they were given, moved in or copied.
TEST_F(JpegTest, TheLoadedFileIsKeptAsGiven) {
    const auto bytes = ReadData("jpeg/progressive.jpg");
    TJPEGImage copied, moved;
    copied.LoadFromStream(std::span<const std::uint8_t>(bytes));
    auto given = bytes;
    // The address is taken before the move, since afterwards `given` no longer holds the buffer.
    // Finding the same address in Data() shows that the buffer was taken over and not copied.
    const std::uint8_t* at = given.data();
    moved.LoadFromStream(std::move(given));
    EXPECT_EQ(copied.Data(), bytes);
    EXPECT_EQ(moved.Data(), bytes);
    EXPECT_EQ(moved.Data().data(), at) << "moved, not copied";
    EXPECT_TRUE(moved.IsProgressiveFile());
    EXPECT_TRUE(SamePicture(moved.Decode(), copied.Decode()));
}

} // namespace
