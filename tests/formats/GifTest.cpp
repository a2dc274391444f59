/*
 * Checks the GIF reader and writer with fixture files held to reference pictures, with files built
 * byte by byte from chosen codes, and with saved pictures taken apart again. A hand-made file
 * starts with Header, may take a PutGce block, gets its image from PutFrame (which packs the codes
 * and cuts them into sub-blocks) and ends with a trailer byte that the caller appends. Reading
 * goes two ways, DecodePicture in one step or TGIFImage loaded first and drawn later, and
 * HowTheWaysDiffer demands identical bytes or identical error texts from both. Saved files pass
 * through Parse and ReadCodes, which walk the bytes themselves instead of calling the decoder
 * under test.
 */
#include "FormatTestSupport.h"
#include "document/Files.h"
#include "formats/GIFImage.h"
#include "formats/JPEGImage.h"
#include "raster/Error.h"
#include "raster/Numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace rasto;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DataFile(const std::string& name) {
    return test::ReadData("gif/" + name);
}

// Reports the first five differing pixels one by one and then the total, so a wholly wrong picture
// does not flood the log. The size assertions leave only this helper when they fail; the calling
// test goes on.
void ExpectSamePixels(const Bitmap& got, const Bitmap& want) {
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    int wrong = 0;
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.Pixel(x, y) != want.Pixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.Pixel(x, y)
                              << " want " << want.Pixel(x, y);
    EXPECT_EQ(wrong, 0);
}

// Decodes with the default display facts, under which no dithering takes place, so colours can be
// compared exactly.
Bitmap Open(const Bytes& file) {
    return DecodePicture(FileKind::Gif, file);
}

// Hand-made files. Codes are packed at the widths given, least significant bit first, the way the
// format defines it, so that the reader is checked against the format and not against the writer.
struct Code {
    // Value has to fit in Width bits. PackCodes does not mask it, so surplus bits would spill into
    // the codes that follow.
    unsigned Value, Width;
};

// Codes enter the accumulator above the bits still waiting and whole bytes leave from the bottom.
// The codes 4, 0, 1 at 3 bits each give 4 + 0 * 8 + 1 * 64 = 68, so the byte 0x44 goes out and one
// zero bit stays behind for the next code.
Bytes PackCodes(const std::vector<Code>& codes) {
    Bytes out;
    std::uint32_t acc = 0;
    unsigned bits = 0;
    for (Code c : codes) {
        // Fewer than 8 bits are waiting here, so even a 13-bit code needs at most 20 of the
        // accumulator's 32 bits.
        acc |= c.Value << bits;
        bits += c.Width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The last byte is filled up with zero bits. When the codes end exactly on a byte boundary
    // nothing is added, which the test of data ending early relies on.
    if (bits) out.push_back(static_cast<std::uint8_t>(acc));
    return out;
}

// GIF stores its 16-bit numbers low byte first.
void Put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Each sub-block is a count byte followed by 1 to 255 bytes of data, and a count of 0 closes the
// chain. 600 bytes become blocks of 255, 255 and 90; empty data leaves just the closing 0.
void PutSubBlocks(Bytes& b, const Bytes& data) {
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - at);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), data.begin() + at, data.begin() + at + n);
    }
    b.push_back(0);
}

// Four colours: red, green, blue, yellow.
const Bytes kTable4 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
// The same four colours in the same order as kTable4, so a test can look up the expected colour by
// the index it coded.
constexpr TColor kTableColor[4] = {clRed, clLime, clBlue, clYellow};

// Writes 13 bytes of signature and screen descriptor, then the 12 bytes of kTable4 if asked for.
// Tests patch fixed places in the result: byte 10 is the packed field and the table starts at byte
// 13.
Bytes Header(int sw, int sh, bool global = true) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, sw);
    Put16(b, sh);
    b.push_back(global ? 0x81 : 0x00); // global table of 4 entries
    b.push_back(0);
    b.push_back(0);
    if (global) b.insert(b.end(), kTable4.begin(), kTable4.end());
    return b;
}

// A graphic control extension: introducer, label, a block of 4 bytes (flags, a delay of two bytes,
// the transparent index) and the terminator. The index is written even when the flag is off, so a
// test can show that it is then ignored. It has to stand before the frame it applies to.
void PutGce(Bytes& b, bool transparent, int index) {
    b.insert(b.end(),
             {0x21, 0xF9, 4, std::uint8_t(transparent ? 1 : 0), 0, 0, std::uint8_t(index), 0});
}

// Bit 0x80 of packed announces a local table of 2^(n + 1) entries, n being the low three bits, and
// localTable must then hold exactly that many; bit 0x40 marks interlaced rows. Nothing is checked
// here, so sizes, offsets and code sizes that make no sense are written as given, which the
// hostile cases need.
void PutFrame(Bytes& b, int left, int top, int w, int h, std::uint8_t packed, int minCodeSize,
              const std::vector<Code>& codes, const Bytes& localTable = {}) {
    b.push_back(0x2C);
    Put16(b, left);
    Put16(b, top);
    Put16(b, w);
    Put16(b, h);
    b.push_back(packed);
    b.insert(b.end(), localTable.begin(), localTable.end());
    b.push_back(static_cast<std::uint8_t>(minCodeSize));
    PutSubBlocks(b, PackCodes(codes));
}

// Codes of minimum code size 2 (clear 4, end 5, widths 3), or the one given, for a run of single
// indices. A table once full stays so: no clear code follows.
std::vector<Code> Literal(const std::vector<unsigned>& indices, unsigned minCodeSize = 2) {
    const unsigned clear = 1u << minCodeSize;
    std::vector<Code> codes = {{clear, minCodeSize + 1}};
    // Each literal after the first adds a table entry; the width grows when code 2^width is added.
    unsigned next = clear + 2, width = minCodeSize + 1;
    // With minimum code size 2, next starts at 6 and becomes 7 and 8 with the second and third
    // literals. The first three literals are therefore 3 bits wide and the fourth is 4. The width
    // stays at 12 once reached, and next stops at 4096.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        codes.push_back({indices[i], width});
        if (i > 0 && next < 4096 && ++next == (1u << width) && width < 12) ++width;
    }
    // The end code uses the width reached after the last literal, since a decoder has grown its
    // table by then too.
    codes.push_back({clear + 1, width});
    return codes;
}

// ---------------------------------------------------------------------------------------------
// Files made by other programs, against an independent decoder's pixels (see data/gif/README.md).

struct FixtureCase {
    // The fixture's file name without its extension; the reference picture next to it has the same
    // name with .ref.ppm.
    const char* Name;
    // Frames in the file as FrameCount reports them, which may be more than the one image the
    // reader keeps.
    int Frames;
    bool Interlaced, Transparent, LocalTable;
};
// GoogleTest finds this overload by the argument's type and prints a failing parameter by its name
// instead of as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.Name;
}

const FixtureCase kFixtures[] = {
    {"plain", 1, false, false, false},
    {"interlaced", 1, true, false, false},
    {"netpbm-interlaced", 1, true, false, false},
    {"transparent", 1, false, true, false},
    {"animated", 2, false, false, false},
    {"animated-local", 2, false, false, false},
    {"offset", 1, false, false, false},
    {"offset-transparent", 1, false, true, false},
    {"local", 1, false, false, true},
};

class GifFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

// Checks the parsed structure first and the picture afterwards, so a failure shows whether the
// parsing or the drawing went wrong.
TEST_P(GifFixtureTest, OpensAsTheIndependentDecoderDrawsItOverWhite) {
    const FixtureCase& c = GetParam();
    Bytes file = DataFile(std::string(c.Name) + ".gif");
    TGIFImage gif;
    gif.LoadFromStream(file);
    EXPECT_EQ(gif.FrameCount(), c.Frames);
    // Just one image is kept whatever the number of frames: the animated fixtures count 2 frames
    // and still have a single entry here.
    ASSERT_EQ(gif.Images().size(), 1u);
    EXPECT_EQ(gif.Images()[0].Interlaced(), c.Interlaced);
    EXPECT_EQ(gif.Images()[0].Transparent, c.Transparent);
    EXPECT_EQ(gif.Images()[0].LocalColorMap.has_value(), c.LocalTable);

    Bitmap picture = Open(file);
    EXPECT_EQ(picture.Format(), PixelFormat::Device);
    EXPECT_EQ(
        test::FirstDifference(picture, test::ReadPnm("gif/" + std::string(c.Name) + ".ref.ppm")),
        "");
}

TEST_P(GifFixtureTest, OnASmallerScreenOpensAsTheSameCornerOfThePicture) {
    // A frame that reaches past the screen is decoded the other way (kept in part, row by row):
    // both ways must agree.
    Bytes file = DataFile(std::string(GetParam().Name) + ".gif");
    Bitmap whole = Open(file);
    // Cutting 5 columns and 3 rows turns the 40 x 40 screen of the offset fixture into 35 x 37.
    const int w = whole.Width() - 5, h = whole.Height() - 3;
    // Bytes 6 to 9 hold the screen's width and height when the signature stands at the start of
    // the file. Just these change; the image descriptor and its codes stay as they were, so the
    // frame itself is the same.
    file[6] = static_cast<std::uint8_t>(w);
    file[7] = static_cast<std::uint8_t>(w >> 8);
    file[8] = static_cast<std::uint8_t>(h);
    file[9] = static_cast<std::uint8_t>(h >> 8);
    Bitmap corner = Open(file);
    ASSERT_EQ(corner.Width(), w);
    ASSERT_EQ(corner.Height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(corner.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Files, GifFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in the names
                             // of parameterised tests, so the dashes of the file names have to go.
                             std::string n = info.param.Name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// Uses the frame's stored indices to tell the holes from the rest, so the expected result does not
// depend on the colour the transparent entry happens to have.
TEST(GifFixtures, TransparentPixelsShowTheBitmapUnderneath) {
    // The same frame without transparency: every index-3 pixel differs, and shows white instead.
    Bitmap opaque = Open(DataFile("q16.gif"));
    Bitmap see = Open(DataFile("transparent.gif"));
    TGIFImage gif;
    gif.LoadFromStream(DataFile("transparent.gif"));
    const TGIFSubImage& f = gif.Images()[0];
    // Besides checking the index this makes sure that the loop below compares with the right
    // number.
    ASSERT_EQ(f.GraphicControl->TransparentColorIndex, 3);
    int holes = 0;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x) {
            if (f.Pixels[std::size_t(y) * f.Width + x] == 3) {
                ++holes;
                EXPECT_EQ(see.Pixel(x, y), clWhite);
            } else {
                EXPECT_EQ(see.Pixel(x, y), opaque.Pixel(x, y));
            }
        }
    // Without a single hole the loop above would prove nothing about transparency.
    EXPECT_GT(holes, 0);

    // Drawn onto a bitmap that is not white, the holes keep that bitmap's colour.
    Bitmap under(f.Width, f.Height, PixelFormat::Bit24);
    // Drawing has to leave the holes untouched. Had it painted them white, the result on a white
    // picture would look the same, so another ground is needed to see the difference.
    FillBitmap(under, clTeal);
    gif.Draw(under);
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
            if (f.Pixels[std::size_t(y) * f.Width + x] == 3) {
                EXPECT_EQ(under.Pixel(x, y), clTeal);
            }
}

TEST(GifFixtures, OffsetFrameLeavesTheRestOfTheBitmapAlone) {
    TGIFImage gif;
    gif.LoadFromStream(DataFile("offset.gif"));
    EXPECT_EQ(gif.Width(), 40);
    EXPECT_EQ(gif.Height(), 40);
    EXPECT_EQ(gif.Images()[0].Left, 10);
    EXPECT_EQ(gif.Images()[0].Top, 20);
    Bitmap frame = Open(DataFile("q16.gif"));
    Bitmap picture = Open(DataFile("offset.gif"));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The frame is 24 x 16 at (10, 20), so it covers columns 10 to 33 and rows 20 to 35;
            // outside of it the picture must show white.
            bool inside = x >= 10 && x < 34 && y >= 20 && y < 36;
            EXPECT_EQ(picture.Pixel(x, y), inside ? frame.Pixel(x - 10, y - 20) : clWhite);
        }
}

TEST(GifFixtures, AnimatedFileOpensAsItsFirstFrameAndKeepsItsExtensions) {
    TGIFImage gif;
    gif.LoadFromStream(DataFile("animated.gif"));
    const auto& exts = gif.Images()[0].Extensions;
    bool loop = false, comment = false;
    for (const auto& e : exts) {
        // A loop count of 0 asks for endless repetition. The flag ends up true only if the
        // extension is there and its count was read as 0.
        if (e.Label == 0xFF && e.Identifier == "NETSCAPE2.0") loop = e.LoopCount == 0;
        if (e.Label == 0xFE) comment = std::string(e.Data.begin(), e.Data.end()) == "two frames";
    }
    EXPECT_TRUE(loop);
    EXPECT_TRUE(comment);
    ASSERT_TRUE(gif.Images()[0].GraphicControl);
    // The delay is counted in hundredths of a second, so 10 is a tenth of a second.
    EXPECT_EQ(gif.Images()[0].GraphicControl->Delay, 10);
    // The first frame shows the same picture as q16.gif, so any trace of the second frame would
    // appear as a difference.
    ExpectSamePixels(Open(DataFile("animated.gif")), Open(DataFile("q16.gif")));
}

// The list of extensions kept for a frame has to stay short however many the file holds. The
// graphic control extension comes last here on purpose: a reader that simply stopped taking
// extensions at its limit would lose the transparency.
TEST(GifReader, KeepsAFewOfMillionsOfExtensions) {
    // 100 000 empty comments and then the graphic control extension, before the frame.
    Bytes b = Header(2, 1);
    for (int i = 0; i < 100000; ++i) b.insert(b.end(), {0x21, 0xFE, 0x00});
    PutGce(b, true, 1);
    PutFrame(b, 0, 0, 2, 1, 0, 2, Literal({0, 1}));
    b.push_back(0x3B);
    TGIFImage gif;
    gif.LoadFromStream(b);
    ASSERT_EQ(gif.Images().size(), 1u);
    EXPECT_LE(gif.Images()[0].Extensions.size(), 16u);
    ASSERT_TRUE(gif.Images()[0].GraphicControl);
    EXPECT_TRUE(gif.Images()[0].Transparent);
    Bitmap p = Open(b);
    EXPECT_EQ(p.Pixel(0, 0), clRed);
    EXPECT_EQ(p.Pixel(1, 0), clWhite); // transparent
}

// With the signature at byte 4 the other offsets in the file move along with it, so the picture
// must be the same as from the unshifted file.
TEST(GifFixtures, SignatureFourBytesIntoTheFileIsFound) {
    Bytes file = DataFile("plain.gif");
    Bytes shifted = {1, 2, 3, 4};
    shifted.insert(shifted.end(), file.begin(), file.end());
    ExpectSamePixels(Open(shifted), Open(file));
    shifted[4] = 'g'; // any case
    shifted[6] = 'f';
    ExpectSamePixels(Open(shifted), Open(file));
}

// ---------------------------------------------------------------------------------------------
// Hand-made files: the reader's rules one by one.

TEST(GifReader, DecodesCodesAndGrowsTheCodeWidth) {
    // clear, 0, 1, 6, 2, 9, end. The entries made on the way: 6 = "0 1", 7 = "1 0" (the width
    // grows to 4 bits once 7 is made), 8 = "0 1 2", and 9, read while being defined, = "2 2".
    std::vector<Code> codes = {{4, 3}, {0, 3}, {1, 3}, {6, 3}, {2, 4}, {9, 4}, {5, 4}};
    // The seven pixels come from five codes: one each from 0, 1 and 2, and two each from 6 and 9.
    // Code 9 is the next free code when it is read, so its string is the previous one, "2",
    // followed by that string's own first index.
    Bytes b = Header(7, 1);
    PutFrame(b, 0, 0, 7, 1, 0, 2, codes);
    b.push_back(0x3B);
    Bitmap p = Open(b);
    const TColor want[7] = {clRed, clLime, clRed, clLime, clBlue, clBlue, clBlue};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(p.Pixel(x, 0), want[x]) << x;
}

TEST(GifReader, InterlacedRowsComeInFourPasses) {
    // 1 x 10: pass rows 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9. Row r gets index r % 4.
    const unsigned order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<unsigned> idx;
    // The indices are pushed in the order of the data, not of the rows. Row 5 is the eighth to
    // arrive and carries 5 % 4 = 1, which must end up as green in row 5.
    for (unsigned r : order) idx.push_back(r % 4);
    Bytes b = Header(1, 10);
    PutFrame(b, 0, 0, 1, 10, 0x40, 2, Literal(idx));
    b.push_back(0x3B);
    Bitmap p = Open(b);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(p.Pixel(0, y), kTableColor[y % 4]) << y;
}

TEST(GifReader, LocalTableWinsOverTheGlobalOne) {
    Bytes b = Header(2, 1);
    // 0x81 announces a local table of four entries, which begins with black and white. The global
    // table would give red and green for the same two indices.
    PutFrame(b, 0, 0, 2, 1, 0x81, 2, Literal({0, 1}), {0, 0, 0, 255, 255, 255, 9, 9, 9, 8, 8, 8});
    b.push_back(0x3B);
    Bitmap p = Open(b);
    EXPECT_EQ(p.Pixel(0, 0), clBlack);
    EXPECT_EQ(p.Pixel(1, 0), clWhite);
}

// The frame's own offset (1, 2) and the position (1, 1) add up to (2, 3). Its second pixel would
// land on (3, 3) but has the transparent index, so a single pixel of the target changes.
TEST(GifReader, FrameDrawsOverTheTargetAtItsOffsetPlusTheGivenPosition) {
    Bytes b = Header(4, 4);
    PutGce(b, true, 1);
    PutFrame(b, 1, 2, 2, 1, 0, 2, Literal({0, 1}));
    b.push_back(0x3B);
    TGIFImage gif;
    gif.LoadFromStream(b);
    Bitmap target(6, 6, PixelFormat::Bit8);
    FillBitmap(target, clNavy);
    gif.Draw(target, 1, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.Pixel(x, y), (x == 2 && y == 3) ? clRed : clNavy) << x << "," << y;
}

// At (-1, 1) the frame's first column falls to the left of the target and its second row below it.
// What remains is frame row 0, columns 1 and 2, which hold green and blue. Two target formats are
// tried because pixels may be stored in different ways.
TEST(GifReader, DrawingPartlyOffTheTargetClips) {
    Bytes b = Header(3, 2);
    PutFrame(b, 0, 0, 3, 2, 0, 2, Literal({0, 1, 2, 3, 0, 1}));
    b.push_back(0x3B);
    TGIFImage gif;
    gif.LoadFromStream(b);
    for (PixelFormat f : {PixelFormat::Device, PixelFormat::Bit24}) {
        Bitmap target(2, 2, f);
        FillBitmap(target, clWhite);
        gif.Draw(target, -1, 1);
        EXPECT_EQ(target.Pixel(0, 0), clWhite);
        EXPECT_EQ(target.Pixel(1, 0), clWhite);
        EXPECT_EQ(target.Pixel(0, 1), clLime);
        EXPECT_EQ(target.Pixel(1, 1), clBlue);
    }
}

TEST(GifReader, DataEndingEarlyKeepsTheFillValue) {
    // 4 x 2 frame, only 4 pixels coded (exactly two bytes) and no end code, then the file stops.
    for (bool transparent : {false, true}) {
        // The control extension names index 2 in both rounds, but only the second sets the flag.
        // Pixels that were never coded then count as transparent in that round and as index 0,
        // red, in the first.
        Bytes b = Header(4, 2);
        PutGce(b, transparent, 2);
        b.push_back(0x2C);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 4);
        Put16(b, 2);
        b.push_back(0);
        b.push_back(2);
        // Three-bit codes up to the third literal and a four-bit one for the fourth make 3 + 3 + 3
        // + 3 + 4 = 16 bits. No padding bits are left over that could be mistaken for the
        // beginning of another code.
        Bytes codes = PackCodes({{4, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 4}});
        b.push_back(static_cast<std::uint8_t>(codes.size() + 5)); // claims more than there is
        b.insert(b.end(), codes.begin(), codes.end());
        std::vector<std::string> warnings;
        TGIFImage gif;
        gif.OnWarning = [&](const char* w) { warnings.push_back(w); };
        gif.LoadFromStream(b);
        // The loss is reported as a warning and not as an error, and the pixels decoded so far are
        // kept.
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Premature end of data"),
                  warnings.end());
        Bitmap p = Open(b);
        for (int i = 0; i < 8; ++i) {
            TColor want = i < 4 ? clYellow : (transparent ? clWhite : clRed);
            EXPECT_EQ(p.Pixel(i % 4, i / 4), want) << i << (transparent ? " transparent" : "");
        }
    }
}

TEST(GifReader, DataEndingAfterAStringCodeKeepsTheFillValueBehindIt) {
    // Ten literals 1 2 3 1 2 3 ..., then code 6 (= "1 2") and nothing more: 12 pixels of the
    // 32, the rest transparent (index 0). Strings are copied from earlier output in wide steps;
    // nothing of such a copy may show past the last decoded pixel.
    std::vector<unsigned> idx;
    for (int i = 0; i < 10; ++i) idx.push_back(1 + i % 3);
    std::vector<Code> codes = Literal(idx);
    // The entry 6 was made from the first two literals, 1 and 2, so this code yields pixels 10 and
    // 11, green and blue. The data then stops without an end code.
    codes.back().Value = 6; // in place of the end code, at the same width
    Bytes b = Header(8, 4);
    PutGce(b, true, 0);
    PutFrame(b, 0, 0, 8, 4, 0, 2, codes);
    Bitmap p = Open(b);
    for (int i = 0; i < 32; ++i) {
        // Ten literals, the two pixels of the string, then 20 pixels that must still show the
        // white underneath.
        TColor want = i < 10    ? kTableColor[1 + i % 3]
                      : i == 10 ? clLime
                      : i == 11 ? clBlue
                                : clWhite;
        EXPECT_EQ(p.Pixel(i % 8, i / 8), want) << i;
    }
}

TEST(GifReader, IndicesPastTheTableAndFramesWithoutATableAreBlack) {
    Bytes b = Header(2, 1);
    b[10] = 0x80; // global table of 2 entries: red, green; index 3 is past it
    // Shortens the table to the 6 bytes that the changed packed field now announces. Otherwise
    // blue and yellow would be read as the blocks after the table.
    b.resize(13 + 6);
    PutFrame(b, 0, 0, 2, 1, 0, 2, Literal({1, 3}));
    b.push_back(0x3B);
    Bitmap p = Open(b);
    EXPECT_EQ(p.Pixel(0, 0), clLime);
    EXPECT_EQ(p.Pixel(1, 0), clBlack);

    // Without a global or a local table there is no colour for any index, and both pixels must
    // come out black rather than fail the load.
    Bytes none = Header(2, 1, false);
    PutFrame(none, 0, 0, 2, 1, 0, 2, Literal({1, 2}));
    none.push_back(0x3B);
    Bitmap q = Open(none);
    EXPECT_EQ(q.Pixel(0, 0), clBlack);
    EXPECT_EQ(q.Pixel(1, 0), clBlack);
}

TEST(GifReader, DitherOnDrawReducesToTheCubeByErrorDiffusion) {
    // 16 x 16 of grey 25, just below halfway between cube levels 0 and 51: without diffusion every
    // pixel would be black; with it about half of them are grey 51 and the mean stays near 25.
    Bytes b = {'G', 'I', 'F', '8', '7', 'a'};
    Put16(b, 16);
    Put16(b, 16);
    // The packed byte 0x80 announces a global table of two entries, the grey and black; every
    // pixel of the frame uses the grey.
    b.insert(b.end(), {0x80, 0, 0, 25, 25, 25, 0, 0, 0});
    std::vector<unsigned> idx(256, 0);
    PutFrame(b, 0, 0, 16, 16, 0, 2, Literal(idx));
    b.push_back(0x3B);
    TGIFImage gif;
    gif.LoadFromStream(b);
    gif.DitherOnDraw = true;
    Bitmap p(16, 16);
    gif.Draw(p);
    int sum = 0, light = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            TColor c = p.Pixel(x, y);
            ASSERT_TRUE(c == clBlack || c == RGB(51, 51, 51)) << std::hex << c;
            sum += GetRValue(c);
            light += c != clBlack;
        }
    // A share of 25 / 51 of the 256 pixels, about 125, should be light. The mean may be off by 1,
    // as the error carried past the edges of the picture need not balance out, and the count below
    // only has to exceed 100.
    EXPECT_NEAR(sum / 256.0, 25.0, 1.0);
    EXPECT_GT(light, 100);
    // Copied before p is drawn over below, because the last check of this test compares with the
    // dithered picture.
    const Bitmap dithered = p;
    gif.DitherOnDraw = false;
    // Drawing covers each pixel of p again, so nothing of the dithered picture may remain and the
    // exact grey comes back.
    gif.Draw(p);
    EXPECT_EQ(p.Pixel(3, 3), RGB(25, 25, 25));

    // Opening dithers only on a screen of 256 colours or fewer.
    EXPECT_FALSE(TGIFImage().DitherOnDraw);
    EXPECT_FALSE(TGIFImage(DisplayFacts{16}).DitherOnDraw);
    EXPECT_EQ(Open(b).Pixel(3, 3), RGB(25, 25, 25));
    EXPECT_TRUE(TGIFImage(DisplayFacts{8}).DitherOnDraw);
    ExpectSamePixels(DecodePicture(FileKind::Gif, b, DisplayFacts{8}), dithered);
}

// Hostile and malformed files: each either opens within the limits or fails with an Error, and
// File > Open turns a failure into its fixed text.
struct HostileCase {
    // Error holds the text LoadFromStream must fail with, while nullptr means the file has to
    // open. Width and Height are the expected size of the picture and are looked at only when it
    // opens.
    const char* Name;
    Bytes File;
    const char* Error; // nullptr: opens
    int Width = 0, Height = 0;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.Name;
}

// A complete file with one frame and the four-colour global table. Screen and frame sizes are
// independent, so either one can claim far more than the codes supply.
Bytes WithFrame(int sw, int sh, int left, int top, int w, int h, int minCodeSize,
                const std::vector<Code>& codes) {
    Bytes b = Header(sw, sh);
    PutFrame(b, left, top, w, h, 0, minCodeSize, codes);
    b.push_back(0x3B);
    return b;
}

// Places the given bytes, from the extension's introducer to its terminator, in front of a valid
// frame of two pixels, so that nothing but the extension can make the file fail.
Bytes WithExtension(const Bytes& ext) {
    Bytes b = Header(2, 1);
    b.insert(b.end(), ext.begin(), ext.end());
    PutFrame(b, 0, 0, 2, 1, 0, 2, Literal({0, 1}));
    b.push_back(0x3B);
    return b;
}

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    auto add = [&](const char* name, Bytes file, const char* error, int w = 0, int h = 0) {
        cases.push_back({name, std::move(file), error, w, h});
    };
    add("empty_file", {}, kGifPrematureEndText);
    add("no_signature", Bytes(20, 'x'), kGifSignatureText);
    add("signature_only", {'G', 'I', 'F', '8', '9', 'a', 1}, kGifPrematureEndText);
    Bytes cutTable = Header(2, 1);
    // The header announces 12 bytes of colours, of which 10 are left.
    cutTable.resize(cutTable.size() - 2);
    add("global_table_cut_short", cutTable, kGifPrematureEndText);
    Bytes cutDescriptor = Header(2, 1);
    cutDescriptor.insert(cutDescriptor.end(), {0x2C, 0, 0, 0});
    add("image_descriptor_cut_short", cutDescriptor, kGifPrematureEndText);
    // A minimum code size of 12 would need a clear code of 4096, which takes 13 bits, one more
    // than the format's limit of 12.
    add("code_size_12", WithFrame(2, 1, 0, 0, 2, 1, 12, {{4096, 13}}), kGifCircularText);
    add("code_size_255", WithFrame(2, 1, 0, 0, 2, 1, 255, {}), kGifCircularText);
    add("code_size_0", WithFrame(2, 1, 0, 0, 2, 1, 0, {{1, 1}}), kGifCircularText);
    // After the clear code and the literal 0 the next free code is 6. Code 6 would still be valid
    // as the string being defined at that moment; 7 refers to nothing.
    add("code_beyond_the_table", WithFrame(2, 1, 0, 0, 2, 1, 2, {{4, 3}, {0, 3}, {7, 3}}),
        kGifCircularText);
    // The first code after a clear has no earlier string to build on, so it has to be a single
    // index; 6 is not.
    add("string_code_after_clear", WithFrame(2, 1, 0, 0, 2, 1, 2, {{4, 3}, {6, 3}}),
        kGifCircularText);
    add("unknown_extension", WithExtension({0x21, 0x02, 1, 0, 0}), kGifUnknownExtensionText);
    add("application_block_of_10",
        WithExtension({0x21, 0xFF, 10, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', 0}),
        kGifAppBlockSizeText);
    // A loop block holds three bytes, a 1 and the count in two bytes. This one has two, so the
    // count is incomplete.
    add("loop_extension_without_count",
        WithExtension(
            {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 2, 1, 0, 0}),
        kGifInvalidDataText);
    // The frame size of 0 x 0 stands for the screen's, and 65535 squared is over four thousand
    // million pixels. The same width with a height of 1 is harmless and must open.
    add("screen_65535_square", WithFrame(65535, 65535, 0, 0, 0, 0, 2, Literal({0})), kTooLargeText);
    add("screen_65535_wide", WithFrame(65535, 1, 0, 0, 0, 0, 2, Literal({0, 1, 2})), nullptr, 65535,
        1);
    add("screen_65535_tall", WithFrame(1, 65535, 0, 0, 0, 0, 2, Literal({0, 1, 2})), nullptr, 1,
        65535);
    // The frame is a single pixel, so it is the screen's 900 million pixels that have to be
    // refused.
    add("screen_over_a_gigabyte", WithFrame(30000, 30000, 0, 0, 1, 1, 2, Literal({0})),
        kTooLargeText);

    add("other_application_extension",
        WithExtension({0x21, 0xFF, 11, 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', '1', '.', '0', 0}),
        nullptr, 2, 1);
    add("frame_outside_the_screen", WithFrame(3, 3, 1000, 7, 2, 1, 2, Literal({0, 1})), nullptr, 3,
        3);
    add("frame_larger_than_the_screen",
        WithFrame(3, 2, 0, 0, 65535, 65535, 2, Literal({0, 1, 2, 3})), nullptr, 3, 2);
    add("frame_of_zero_size_takes_the_screen", WithFrame(2, 2, 0, 0, 0, 0, 2, Literal({0, 1, 2})),
        nullptr, 2, 2);
    add("screen_of_zero_size", WithFrame(0, 0, 0, 0, 5, 5, 2, Literal({0, 1})), nullptr, 0, 0);
    Bytes noTrailer = WithFrame(2, 1, 0, 0, 2, 1, 2, Literal({0, 1}));
    noTrailer.pop_back();
    add("no_trailer", noTrailer, nullptr, 2, 1);
    Bytes garbageBlock = WithFrame(2, 1, 0, 0, 2, 1, 2, Literal({0, 1}));
    // Replaces the trailer with a byte that starts no known block. The frame before it is
    // complete, so the picture must still open.
    garbageBlock.back() = 'Q';
    add("garbage_block_after_the_frame", garbageBlock, nullptr, 2, 1);
    Bytes noEnd = Header(2, 1);
    // One of the two pixels is coded, and the sub-blocks close properly without an end code.
    PutFrame(noEnd, 0, 0, 2, 1, 0, 2, {{4, 3}, {0, 3}});
    noEnd.push_back(0x3B);
    add("no_end_code", noEnd, nullptr, 2, 1);
    return cases;
}

class GifHostileTest : public ::testing::TestWithParam<HostileCase> {};

// An expected failure is checked twice: loading directly must give the precise text, and opening
// the same bytes from disk must give the general one. FAIL leaves the test at once when no
// exception comes.
TEST_P(GifHostileTest, OpensOrFailsCleanly) {
    const HostileCase& c = GetParam();
    auto start = std::chrono::steady_clock::now();
    if (c.Error) {
        try {
            TGIFImage gif;
            gif.LoadFromStream(c.File);
            FAIL() << "loaded";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
        test::TempDir dir;
        std::string path = dir / "hostile.gif";
        test::WriteBytes(path, c.File);
        try {
            OpenPicture(path);
            FAIL() << "opened";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kOpenFailedText);
        }
    } else {
        Bitmap p = Open(c.File);
        EXPECT_EQ(p.Width(), c.Width);
        EXPECT_EQ(p.Height(), c.Height);
    }
    // None of these may take time in proportion to the sizes it claims.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Files, GifHostileTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GifReader, HostileFramesKeepTheirVisiblePixels) {
    // A frame far larger than the screen: only the screen's part is kept and drawn.
    Bitmap big = Open(WithFrame(3, 2, 0, 0, 65535, 65535, 2, Literal({0, 1, 2, 3})));
    // The first row codes red, green, blue and yellow. The yellow belongs to column 3, past the
    // screen of 3 columns, and must not wrap round to the start of the next row.
    EXPECT_EQ(big.Pixel(0, 0), clRed);
    EXPECT_EQ(big.Pixel(2, 0), clBlue);
    EXPECT_EQ(big.Pixel(0, 1), clRed); // never coded: index 0
    // A frame of size 0 x 0 is as large as the screen.
    Bitmap zero = Open(WithFrame(2, 2, 0, 0, 0, 0, 2, Literal({0, 1, 2})));
    EXPECT_EQ(zero.Pixel(1, 0), clLime);
    EXPECT_EQ(zero.Pixel(0, 1), clBlue);
    // A frame off the screen draws nothing.
    Bitmap off = Open(WithFrame(3, 3, 1000, 7, 2, 1, 2, Literal({0, 1})));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(off.Pixel(x, y), clWhite);
}

TEST(GifReader, EveryTruncationOfARealFileOpensOrFails) {
    for (const char* name : {"animated.gif", "interlaced.gif", "offset-transparent.gif"}) {
        Bytes file = DataFile(name);
        // The cuts run from an empty file to one that lacks only its last byte. Either result is
        // fine; an exception of another type than Error would fail the test.
        for (std::size_t n = 0; n < file.size(); ++n) {
            Bytes cut(file.begin(), file.begin() + n);
            try {
                Bitmap p = Open(cut);
                EXPECT_GT(n, 13u) << name; // opens only once the screen descriptor is complete
            } catch (const Error&) {
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Opening draws each row onto the picture as soon as it is decoded; LoadFromStream keeps the
// whole frame's indices and Draw paints them afterwards, by other code. Both must give the same
// picture byte for byte, or fail with the same text, on every file.

struct Outcome {
    // Empty when the picture opened. On failure it holds the text of the error and Picture stays
    // empty, so two outcomes can be compared without asking first which kind they are.
    std::string Error;
    Bitmap Picture;
};

Outcome OpenedRowByRow(const Bytes& file, const DisplayFacts& display) {
    try {
        return {"", DecodePicture(FileKind::Gif, file, display)};
    } catch (const Error& e) {
        return {e.what(), {}};
    }
}

// Draws onto a fresh bitmap of the screen's size, which starts out white, just as the opened
// picture shows white where the frame leaves it alone. The display facts go to the image as well,
// so both ways decide alike about dithering.
Outcome DrawnFromIndices(const Bytes& file, const DisplayFacts& display) {
    try {
        TGIFImage gif(display);
        gif.LoadFromStream(file);
        Bitmap picture(gif.Width(), gif.Height());
        gif.Draw(picture);
        return {"", std::move(picture)};
    } catch (const Error& e) {
        return {e.what(), {}};
    }
}

// Where the two ways part, on a screen of many colours and on one of 256; empty when they agree.
std::string HowTheWaysDiffer(const Bytes& file) {
    // A depth of 8 switches dithering on and 32 leaves it off, so each file is compared with and
    // without error diffusion.
    for (int depth : {32, 8}) {
        const Outcome got = OpenedRowByRow(file, DisplayFacts{depth});
        const Outcome want = DrawnFromIndices(file, DisplayFacts{depth});
        const std::string on = " on " + std::to_string(depth) + " bits";
        // The error texts come first. When both ways failed alike, both pictures are empty and the
        // checks that follow find nothing.
        if (got.Error != want.Error)
            return "error '" + got.Error + "' against '" + want.Error + "'" + on;
        const Bitmap &a = got.Picture, &b = want.Picture;
        if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format())
            return "size or format" + on;
        // Whole strides are compared, so bytes that fill up a row count too. An empty picture has
        // no rows to ask for.
        for (int y = 0; y < a.Height() && !a.Empty(); ++y)
            if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowStride()) != 0)
                return "row " + std::to_string(y) + on;
    }
    return "";
}

// The file cut short at `pieces` places, and with one byte of the data changed at as many.
std::vector<Bytes> CutAndSpoilt(const Bytes& file, std::size_t dataAt, int pieces) {
    // Entry 0 is the file itself; after it come pairs, the cut file at odd positions and the
    // spoilt one at even positions. The test that uses the list depends on this order for its
    // messages.
    std::vector<Bytes> out = {file};
    const std::size_t span = file.size() > dataAt ? file.size() - dataAt : 0;
    for (int i = 0; i < pieces && span > 0; ++i) {
        // Spreads the places evenly from the first data byte on. With 90 bytes of data and 9
        // pieces they lie at 0, 10, 20 and so on up to 80; the first cut leaves no data at all.
        const std::size_t at = dataAt + span * static_cast<std::size_t>(i) / pieces;
        out.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
        Bytes spoilt = file;
        // For the nine pieces used here the mask runs from 0x5A to 0x62 and is never zero, so the
        // byte really changes.
        spoilt[at] ^= static_cast<std::uint8_t>(0x5A + i);
        out.push_back(std::move(spoilt));
    }
    return out;
}

// An 8-bit picture of `colors` palette entries in runs of every length, some of them broken by
// single odd pixels, so that its codes hold short strings and long ones.
Bitmap Runs(int w, int h, int colors) {
    Bitmap bmp(w, h, PixelFormat::Bit8);
    Palette pal;
    for (int i = 0; i < colors; ++i) pal.push_back(RGB(i * 37 % 256, i * 91 % 256, 255 - i));
    bmp.SetPalette(pal);
    std::uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 134775813u + 1u;
            // The run length is fixed within a row and lies between 1 and 23: row 0 has runs of 1,
            // row 1 of 8, row 10 of 2.
            const int run = 1 + (y * 7) % 23;
            int index = (x / run + y / 5) % colors;
            // The top 8 bits of seed decide whether a pixel breaks the run, in about 20 of 256
            // cases, and the bits above the lowest 8 choose its index. The remainder keeps the
            // index within the palette.
            if ((seed >> 24) < 20) index = static_cast<int>(seed >> 8) % colors;
            bmp.SetRawPixel(x, y, static_cast<std::uint32_t>(index));
        }
    return bmp;
}

// How a frame saved by the writer is placed again: on another screen, at an offset,
// interlaced (its data then fills the rows in the four passes), with a transparent index, or
// with its colour table moved to the screen.
struct Framing {
    // Also used to make the screen smaller than the frame, which then gets clipped.
    int ScreenWidth = 0, ScreenHeight = 0; // 0: the frame's own size
    int Left = 0, Top = 0;
    bool Interlaced = false;
    // Negative for none. The index may lie past the colour table, as one of the cases does.
    int Transparent = -1;
    bool GlobalTable = false;
};

// The writer's file: signature, screen descriptor without a table, the image descriptor at 13
// with a local table, the data. Also tells where the data begins.
Bytes Reframe(const Bytes& saved, const Framing& f, std::size_t& dataAt) {
    // The low three bits of the packed field at byte 22 give the table's size: 7 means 3 << 8 =
    // 768 bytes, or 256 entries. This works only on files laid out as the writer lays them out.
    const std::uint8_t bits = saved[22] & 7;
    const auto table = saved.begin() + 23;
    const auto data = table + (3 << (bits + 1));
    const int w = saved[18] | (saved[19] << 8), h = saved[20] | (saved[21] << 8);
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, f.ScreenWidth ? f.ScreenWidth : w);
    Put16(b, f.ScreenHeight ? f.ScreenHeight : h);
    // The table's size bits move to the screen descriptor together with the table. Where the table
    // stays local they go into the image descriptor below, so exactly one of the two announces it.
    b.insert(b.end(), {std::uint8_t(f.GlobalTable ? 0x80 | bits : 0), 0, 0});
    if (f.GlobalTable) b.insert(b.end(), table, data);
    if (f.Transparent >= 0) PutGce(b, true, f.Transparent);
    b.push_back(0x2C);
    Put16(b, f.Left);
    Put16(b, f.Top);
    Put16(b, w);
    Put16(b, h);
    b.push_back(std::uint8_t((f.GlobalTable ? 0 : 0x80 | bits) | (f.Interlaced ? 0x40 : 0)));
    if (!f.GlobalTable) b.insert(b.end(), table, data);
    // From here on the saved bytes are taken over unchanged: the minimum code size, the sub-blocks
    // and the trailer. The first place spoilt later is therefore the code size itself.
    dataAt = b.size();
    b.insert(b.end(), data, saved.end());
    return b;
}

struct RowCase {
    const char* Name;
    Bytes File;
    // Where CutAndSpoilt starts, so that the headers before it stay whole.
    std::size_t DataAt;
};
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<RowCase> RowCases() {
    std::vector<RowCase> cases;
    // Saves the picture with the writer and moves its frame to the place and flags given, so these
    // cases hold codes with real strings and not just literals.
    auto framed = [&](const char* name, const Bitmap& bmp, const Framing& f) {
        std::size_t at = 0;
        Bytes file = Reframe(EncodePicture(FileKind::Gif, bmp), f, at);
        cases.push_back({name, std::move(file), at});
    };
    const Bitmap colours256 = Runs(61, 37, 256), colours4 = Runs(61, 37, 4);
    framed("code_size_8", colours256, {});
    framed("code_size_2", Runs(45, 21, 2), {});
    framed("local_table_of_4", colours4, {});
    framed("global_table_of_4", colours4, {.GlobalTable = true});
    framed("interlaced", colours256, {.Interlaced = true});
    framed("interlaced_clipped_right_and_below", colours256,
           {.ScreenWidth = 50, .ScreenHeight = 30, .Interlaced = true});
    framed("offset_inside", colours4, {.ScreenWidth = 80, .ScreenHeight = 50, .Left = 7, .Top = 5});
    // The screen keeps the frame's size of 61 x 37, so the offset leaves 41 columns and 22 rows of
    // the frame in view.
    framed("offset_partly_off_the_screen", colours256, {.Left = 20, .Top = 15});
    framed("offset_down_the_screen_at_its_width", colours4, {.ScreenHeight = 60, .Top = 9});
    framed("transparent_offset_down", colours256,
           {.ScreenHeight = 50, .Top = 13, .Transparent = 0});
    // An offset equal to the screen's width of 61 is the first one at which no column is visible
    // any more.
    framed("offset_past_the_screen", colours4, {.Left = 61, .Top = 0});
    framed("transparent", colours4, {.Transparent = 3});
    framed("transparent_interlaced_offset", colours256,
           {.ScreenWidth = 70,
            .ScreenHeight = 40,
            .Left = 3,
            .Top = 9,
            .Interlaced = true,
            .Transparent = 17});
    framed("transparent_index_past_the_table", colours4, {.Transparent = 200});
    // Strings of hundreds of indices over rows of 3, and rows far wider than the screen.
    Bitmap narrow(3, 400, PixelFormat::Bit8);
    // The first 300 rows are 900 equal pixels, for which the strings grow by one index at a time
    // and soon span many rows of 3. The rows after them vary, so a string put in the wrong place
    // would show.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 3; ++x) narrow.SetRawPixel(x, y, y < 300 ? 5 : (x + y) % 7);
    framed("long_strings_over_narrow_rows", narrow, {});
    framed("long_strings_interlaced", narrow, {.Interlaced = true});
    Bitmap wide = Runs(300, 20, 16);
    // One whole row of index 9, which the second of the two cases below makes transparent.
    for (int x = 0; x < 300; ++x) wide.SetRawPixel(x, 4, 9);
    framed("rows_wider_than_the_screen", wide, {.ScreenWidth = 17, .ScreenHeight = 40});
    framed(
        "rows_wider_than_the_screen_interlaced", wide,
        {.ScreenWidth = 17, .ScreenHeight = 11, .Left = 2, .Interlaced = true, .Transparent = 9});

    auto coded = [&](const char* name, int sw, int sh, int left, int top, int w, int h,
                     std::uint8_t packed, int minCodeSize, const std::vector<Code>& codes) {
        Bytes b = Header(sw, sh);
        // The image descriptor takes 10 bytes and the minimum code size one more, so the data
        // starts at the count of the first sub-block.
        const std::size_t at = b.size() + 11;
        PutFrame(b, left, top, w, h, packed, minCodeSize, codes);
        b.push_back(0x3B);
        cases.push_back({name, std::move(b), at});
    };
    std::vector<unsigned> bits, quads;
    // 600 indices fill the 30 x 20 frame and the 6000 below fill 100 x 60. Both sequences lack a
    // short period, so rows swapped or shifted by mistake are likely to differ.
    for (int i = 0; i < 600; ++i) bits.push_back((i * i + i / 7) % 2);
    for (int i = 0; i < 6000; ++i) quads.push_back((i * 5 + i / 13) % 4);
    coded("code_size_1", 30, 20, 0, 0, 30, 20, 0, 1, Literal(bits, 1));
    coded("code_size_1_interlaced", 30, 20, 0, 0, 30, 20, 0x40, 1, Literal(bits, 1));
    coded("code_size_11", 100, 60, 0, 0, 100, 60, 0, 11, Literal(quads, 11));
    coded("code_size_9_interlaced_part_off_the_screen", 60, 50, 7, 3, 100, 60, 0x40, 9,
          Literal(quads, 9));
    // Codes from 6 up to 4095 are used up after 4091 literals. The remaining ones of the 6000 are
    // read at 12 bits with a table that no longer changes.
    coded("table_full_without_a_clear_code", 100, 60, 0, 0, 100, 60, 0, 2, Literal(quads));
    // 6000 indices for 12000 pixels, and interlaced, so the rows without data are spread over the
    // picture instead of forming its lower half.
    coded("data_for_half_the_frame", 100, 120, 0, 0, 100, 120, 0x40, 2, Literal(quads));
    coded("frame_of_the_screen_size_given_as_0", 100, 60, 0, 0, 0, 0, 0, 2, Literal(quads));
    return cases;
}

class GifRowByRowTest : public ::testing::TestWithParam<RowCase> {};

// The whole file is checked with an assertion because differences in its damaged variants would
// say little once it fails. The loop starts at 1, as variant 0 is that same file.
TEST_P(GifRowByRowTest, OpensAsTheWholeFramesIndicesDraw) {
    const RowCase& c = GetParam();
    ASSERT_EQ(HowTheWaysDiffer(c.File), "") << "whole file";
    const std::vector<Bytes> variants = CutAndSpoilt(c.File, c.DataAt, 9);
    for (std::size_t i = 1; i < variants.size(); ++i)
        EXPECT_EQ(HowTheWaysDiffer(variants[i]), "")
            << (i % 2 ? "cut at " : "spoilt at ") << variants[i].size() << " of " << c.File.size();
}

INSTANTIATE_TEST_SUITE_P(Files, GifRowByRowTest, ::testing::ValuesIn(RowCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GifRowByRow, EveryFixtureAndFuzzSeedOpensAsItsIndicesDraw) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* dir : {"/formats/data/gif", "/../fuzz/corpus/gif"})
        for (const auto& e : fs::directory_iterator(std::string(RASTO_TEST_DATA) + dir))
            if (e.is_regular_file() && e.path().extension() != ".md" &&
                e.path().extension() != ".ppm" && e.path().extension() != ".py")
                files.push_back(e.path());
    // Guards against a wrong path or an empty folder, with which the loop below would pass without
    // having compared anything.
    ASSERT_GT(files.size(), 400u);
    int opened = 0;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Screens of hundreds of megabytes are left to the hostile cases.
        const std::size_t at = file.size() >= 3 && (file[0] | 0x20) == 'g' ? 6 : 10;
        // Skips screens of more than 4194304 pixels: 2048 x 2048 is still compared, one more
        // column is not. The width is read at byte 6 if the file begins with a G of either case,
        // otherwise at byte 10, for a signature at byte 4.
        if (file.size() >= at + 4 &&
            std::size_t(file[at] | (file[at + 1] << 8)) * (file[at + 2] | (file[at + 3] << 8)) >
                (1u << 22))
            continue;
        // Both folders are called gif, so the folder above decides which of them a file comes
        // from.
        const bool fixture = path.parent_path().filename() == "gif" &&
                             path.parent_path().parent_path().filename() == "data";
        // Every cut of the small fixtures; the seeds whole, as the fuzzer found them.
        const std::size_t cuts = fixture ? file.size() : 1;
        for (std::size_t n = 0; n < cuts; ++n) {
            // Takes n bytes off the end: n = 0 is the whole file, and the last round for a fixture
            // leaves a single byte.
            const Bytes cut(file.begin(), file.end() - static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(HowTheWaysDiffer(cut), "") << path.filename() << " cut by " << n;
        }
        opened += OpenedRowByRow(file, {}).Error.empty();
    }
    // Two failures with the same text count as agreement, so a minimum number of files must really
    // have opened.
    EXPECT_GT(opened, 50);
}

// Minimum code sizes 9 to 11 leave the codes within 12 bits: they are read, a root code past
// 255 standing for its low 8 bits (index 257 is 1). Each file codes the same six pixels of the
// four-entry table, the last two by the table's first string (indices 0 and 1).
struct CodeSizeCase {
    const char* Name;
    int MinCodeSize;
    // Picked to have the low bytes 0, 1, 2 and 3. For size 11, 1792 is 7 * 256 + 0 and 1026 is 4 *
    // 256 + 2.
    std::vector<unsigned> Roots; // the four root codes coded first
};

TEST(GifReader, MinimumCodeSizesUpTo11AreRead) {
    const CodeSizeCase cases[] = {
        {"size_8", 8, {0, 1, 2, 3}},
        {"size_9", 9, {256, 257, 2, 259}},
        {"size_10", 10, {0, 769, 514, 3}},
        {"size_11", 11, {1792, 1, 1026, 1795}},
    };
    const TColor want[6] = {clRed, clLime, clBlue, clYellow, clRed, clLime};
    for (const CodeSizeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const unsigned clear = 1u << c.MinCodeSize, width = c.MinCodeSize + 1u;
        std::vector<Code> codes = {{clear, width}};
        for (unsigned root : c.Roots) codes.push_back({root, width});
        // The first free code, made from the first two roots, so it yields pixels 4 and 5, red and
        // green. So few entries are added that the width stays the same throughout.
        codes.push_back({clear + 2, width});
        codes.push_back({clear + 1, width});
        // Interlacing does not move anything in a frame of one row, but it sends the same codes
        // through the reader's handling of interlaced rows.
        for (const bool interlaced : {false, true}) {
            Bytes b = Header(6, 1);
            PutFrame(b, 0, 0, 6, 1, interlaced ? 0x40 : 0, c.MinCodeSize, codes);
            b.push_back(0x3B);
            const Bitmap picture = Open(b);
            ASSERT_EQ(picture.Width(), 6);
            for (int x = 0; x < 6; ++x) EXPECT_EQ(picture.Pixel(x, 0), want[x]) << x;
            EXPECT_EQ(HowTheWaysDiffer(b), "");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Writing.

// The file's parts as the format lays them out.
struct WrittenGif {
    std::string Signature;
    int ScreenWidth = 0, ScreenHeight = 0, ScreenPacked = 0;
    int Left = -1, Top = -1, Width = 0, Height = 0, Packed = 0;
    Bytes Table;
    int MinCodeSize = 0;
    std::vector<std::size_t> BlockSizes;
    Bytes Data;
    bool Trailer = false;
};

// Reads at fixed offsets and tests no bounds, so it is fit only for complete files from the
// writer. The image descriptor has to follow the 13 bytes of the screen directly.
WrittenGif Parse(const Bytes& f) {
    WrittenGif g;
    g.Signature.assign(f.begin(), f.begin() + 6);
    auto u16 = [&](std::size_t at) { return f[at] | (f[at + 1] << 8); };
    g.ScreenWidth = u16(6);
    g.ScreenHeight = u16(8);
    g.ScreenPacked = f[10];
    EXPECT_EQ(f[11], 0);
    EXPECT_EQ(f[12], 0);
    EXPECT_EQ(f[13], 0x2C); // no global table, no extension
    g.Left = u16(14);
    g.Top = u16(16);
    g.Width = u16(18);
    g.Height = u16(20);
    g.Packed = f[22];
    std::size_t at = 23;
    // A size field of 1 gives 3 << 2 = 12 bytes for 4 entries, and 7 gives 768 for 256.
    std::size_t tableBytes = 3u << ((g.Packed & 7) + 1);
    g.Table.assign(f.begin() + at, f.begin() + at + tableBytes);
    at += tableBytes;
    g.MinCodeSize = f[at++];
    while (f[at] != 0) {
        g.BlockSizes.push_back(f[at]);
        g.Data.insert(g.Data.end(), f.begin() + at + 1, f.begin() + at + 1 + f[at]);
        at += f[at] + 1;
    }
    // Here at stands on the closing count of 0, so the trailer must be the byte after it and also
    // the last of the file.
    g.Trailer = at + 2 == f.size() && f[at + 1] == 0x3B;
    return g;
}

// The code stream read back as a decoder must read it: the value of the next free code at
// each clear code after the first, and whether an end code closes it.
struct CodeStream {
    std::vector<unsigned> NextAtClear;
    bool Ended = false;
    std::size_t Codes = 0;
    std::size_t Bits = 0; // up to and with the end code
};

// Follows the table's growth by counting alone and builds no strings, since the widths and the
// places of the clear codes depend only on the number of codes read. Stops at the end code or when
// fewer bits remain than one code needs.
CodeStream ReadCodes(const WrittenGif& g) {
    CodeStream s;
    const unsigned clear = 1u << g.MinCodeSize;
    unsigned width = g.MinCodeSize + 1, next = clear + 2;
    bool first = true;
    std::size_t bitPos = 0;
    while (bitPos + width <= g.Data.size() * 8) {
        unsigned code = 0;
        for (unsigned i = 0; i < width; ++i, ++bitPos)
            code |= ((g.Data[bitPos / 8] >> (bitPos % 8)) & 1u) << i;
        ++s.Codes;
        if (code == clear) {
            // The clear code that opens the stream is left out: it starts the table and does not
            // replace one.
            if (s.Codes > 1) s.NextAtClear.push_back(next);
            width = g.MinCodeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == clear + 1) {
            s.Ended = true;
            s.Bits = bitPos;
            break;
        }
        // A code equal to next is allowed, as it names the string being defined; a larger one
        // would refer to nothing.
        EXPECT_LE(code, next);
        // The first code after a clear adds no entry. For minimum code size 2 the next free code
        // reaches 8 with the third code, and the fourth is read at 4 bits.
        if (!first && next < 4096 && ++next == (1u << width) && width < 12) ++width;
        first = false;
    }
    return s;
}

Bytes Save(const Bitmap& bmp) {
    return EncodePicture(FileKind::Gif, bmp);
}

// Fills the picture by colour in every format; for indexed ones the tests read the stored index
// back with RawPixel rather than expecting a given colour.
Bitmap Noise(int w, int h, PixelFormat f) {
    Bitmap bmp(w, h, f);
    RandomGenerator rnd;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, RGB(rnd.Next(256), rnd.Next(256), rnd.Next(256)));
    return bmp;
}

// A picture of an indexed format keeps its palette, in order, and each pixel's index.
struct IndexedCase {
    const char* Name;
    PixelFormat Format;
    int Width, Height;
    int ScreenPacked; // no global table; the colour resolution of the frame's table
    int Packed;       // a local table of 2, 16 or 256 entries, not interlaced, not sorted
    int MinCodeSize;
    std::size_t Colors; // of the format's palette, all in the table
};
void PrintTo(const IndexedCase& c, std::ostream* os) {
    *os << c.Name;
}

class GifIndexedTest : public ::testing::TestWithParam<IndexedCase> {};

// Looks at the saved bytes first and only then reads the file back, so a mistake shared by writer
// and reader cannot hide in the round trip.
TEST_P(GifIndexedTest, PictureKeepsItsPaletteAndIndices) {
    const IndexedCase& c = GetParam();
    const Bitmap bmp = Noise(c.Width, c.Height, c.Format);
    const Bytes file = Save(bmp);
    const WrittenGif g = Parse(file);
    EXPECT_EQ(g.Signature, "GIF87a");
    EXPECT_EQ(g.ScreenWidth, c.Width);
    EXPECT_EQ(g.ScreenHeight, c.Height);
    // In 0x77 the clear top bit says that there is no global table, and the 7 above the low four
    // bits is the colour resolution, for 8 bits. The 16-entry case has 3 in the same place.
    EXPECT_EQ(g.ScreenPacked, c.ScreenPacked);
    EXPECT_EQ(g.Left, 0);
    EXPECT_EQ(g.Top, 0);
    EXPECT_EQ(g.Width, c.Width);
    EXPECT_EQ(g.Height, c.Height);
    EXPECT_EQ(g.Packed, c.Packed);
    // Two entries would need one bit, but the code size is then 2, the smallest the format uses
    // for pictures of two colours.
    EXPECT_EQ(g.MinCodeSize, c.MinCodeSize);
    const Palette& pal = bmp.GetPalette();
    ASSERT_EQ(pal.size(), c.Colors);
    ASSERT_EQ(g.Table.size(), 3 * c.Colors);
    for (std::size_t i = 0; i < pal.size(); ++i)
        EXPECT_EQ(RGB(g.Table[i * 3], g.Table[i * 3 + 1], g.Table[i * 3 + 2]), pal[i]) << i;
    EXPECT_TRUE(g.Trailer);
    TGIFImage gif;
    gif.LoadFromStream(file);
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            ASSERT_EQ(gif.Images()[0].Pixels[std::size_t(y) * c.Width + x], bmp.RawPixel(x, y))
                << x << "," << y;
    ExpectSamePixels(Open(file), bmp);
}

INSTANTIATE_TEST_SUITE_P(Formats, GifIndexedTest,
                         ::testing::Values(IndexedCase{"EightBits256Entries", PixelFormat::Bit8, 37,
                                                       23, 0x77, 0x87, 8, 256},
                                           IndexedCase{"FourBitsSixteenEntries", PixelFormat::Bit4,
                                                       9, 9, 0x33, 0x83, 4, 16},
                                           IndexedCase{"OneBitTwoEntriesAndCodeSizeTwo",
                                                       PixelFormat::Bit1, 19, 5, 0x00, 0x80, 2, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GifWriter, ShortPaletteIsPaddedAndIndicesPastItFail) {
    Bitmap bmp(3, 1, PixelFormat::Bit8);
    bmp.SetPalette({clRed, clLime, clBlue});
    bmp.SetRawPixel(0, 0, 2);
    WrittenGif g = Parse(Save(bmp));
    EXPECT_EQ(g.Packed, 0x81); // 3 colours need 2 bits: 4 entries, the last black
    EXPECT_EQ(g.Table, (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}));
    // Index 3 has a place in the padded table of four entries but no colour in the palette of
    // three, so saving must fail instead of using the black filler.
    bmp.SetRawPixel(1, 0, 3);
    try {
        Save(bmp);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kGifColorNotInTableText);
    }
}

struct DirectCase {
    const char* Name;
    PixelFormat Format;
};
void PrintTo(const DirectCase& c, std::ostream* os) {
    *os << c.Name;
}

class GifDirectTest : public ::testing::TestWithParam<DirectCase> {};

TEST_P(GifDirectTest, ReducesToThe216ColourCube) {
    Bitmap bmp = Noise(29, 17, GetParam().Format);
    bmp.SetPixel(0, 0, RGB(47, 48, 255));
    bmp.SetPixel(1, 0, RGB(25, 26, 101));
    WrittenGif g = Parse(Save(bmp));
    EXPECT_EQ(g.Packed, 0x87);
    EXPECT_EQ(g.MinCodeSize, 8);
    ASSERT_EQ(g.Table.size(), 768u);
    for (int i = 0; i < 256; ++i) {
        // The index is 36 * red + 6 * green + blue with levels from 0 to 5. Index 43 is 36 + 6 +
        // 1, the grey 51, and 215 is white; the 40 entries after it are black.
        TColor want = i < 216 ? RGB(51 * (i / 36), 51 * (i / 6 % 6), 51 * (i % 6)) : clBlack;
        EXPECT_EQ(RGB(g.Table[i * 3], g.Table[i * 3 + 1], g.Table[i * 3 + 2]), want) << i;
    }
    Bitmap back = Open(Save(bmp));
    // Integer division makes each level start three below its multiple of 51: 47 + 3 = 50 gives 0
    // and 48 + 3 = 51 gives 51, while 101 + 3 = 104 gives 102.
    auto snap = [](unsigned c) { return 51 * ((c + 3) / 51); };
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            // Expectations start from the colour the bitmap gives back, because the 15-bit and
            // 16-bit formats store fewer bits per channel than were set.
            TColor c = bmp.Pixel(x, y);
            ASSERT_EQ(back.Pixel(x, y),
                      RGB(snap(GetRValue(c)), snap(GetGValue(c)), snap(GetBValue(c))))
                << x << "," << y;
        }
    if (GetParam().Format == PixelFormat::Bit24 || GetParam().Format == PixelFormat::Bit32) {
        EXPECT_EQ(back.Pixel(0, 0), RGB(0, 51, 255)); // 47 goes down, 48 up
        EXPECT_EQ(back.Pixel(1, 0), RGB(0, 0, 102));  // not the nearest level: 26 gives 0
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, GifDirectTest,
                         ::testing::Values(DirectCase{"Bit15", PixelFormat::Bit15},
                                           DirectCase{"Bit16", PixelFormat::Bit16},
                                           DirectCase{"Bit24", PixelFormat::Bit24},
                                           DirectCase{"Bit32", PixelFormat::Bit32}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Reading row by row the picture shows white, then red, then navy, which get the indices 0, 1 and
// 2. The fourth entry is filled up with black.
TEST(GifWriter, DevicePictureListsColoursInOrderOfFirstAppearance) {
    Bitmap bmp(3, 2); // white
    bmp.SetPixel(1, 0, clRed);
    bmp.SetPixel(2, 0, clRed);
    bmp.SetPixel(0, 1, clNavy);
    WrittenGif g = Parse(Save(bmp));
    EXPECT_EQ(g.Packed, 0x81); // 3 colours: 4 entries
    EXPECT_EQ(g.MinCodeSize, 2);
    EXPECT_EQ(g.Table, (Bytes{255, 255, 255, 255, 0, 0, 0, 0, 128, 0, 0, 0}));
    TGIFImage gif;
    gif.LoadFromStream(Save(bmp));
    EXPECT_EQ(gif.Images()[0].Pixels, (Bytes{0, 1, 1, 2, 0, 0}));
}

TEST(GifWriter, DevicePictureOf256ColoursSavesAndOf257Fails) {
    Bitmap bmp(16, 17);
    for (int i = 0; i < 256; ++i) bmp.SetPixel(i % 16, i / 16, RGB(i, 255 - i, i / 2));
    // The seventeenth row repeats a colour that is already listed, so all 256 entries are in use
    // and no more.
    for (int x = 0; x < 16; ++x) bmp.SetPixel(x, 16, RGB(0, 255, 0)); // colour 0 again
    WrittenGif g = Parse(Save(bmp));
    EXPECT_EQ(g.Packed, 0x87);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(RGB(g.Table[i * 3], g.Table[i * 3 + 1], g.Table[i * 3 + 2]),
                  RGB(i, 255 - i, i / 2));
    ExpectSamePixels(Open(Save(bmp)), bmp);

    // This colour occurs nowhere else and is in the very last pixel, so the overflow appears only
    // when the picture has been almost completely counted.
    bmp.SetPixel(15, 16, RGB(1, 2, 3));
    try {
        Save(bmp);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kGifTableOverflowText);
    }
    test::TempDir dir;
    std::string path = dir / "overflow.gif";
    try {
        SavePicture(bmp, path);
        FAIL();
    } catch (const Error& e) {
        // Saving through the file command replaces the precise text with the general one.
        EXPECT_STREQ(e.what(), kSaveFailedText);
    }
}

// Random pixels make for short strings, so the table fills up again and again. The narrow picture
// has strings that run on from one row into the next; the wide one has 300000 pixels.
TEST(GifWriter, CodesRestartAt4094AndComeInFullSubBlocks) {
    for (int w : {3, 600}) {
        Bitmap bmp = Noise(w, w == 3 ? 6000 : 500, PixelFormat::Bit8);
        WrittenGif g = Parse(Save(bmp));
        CodeStream s = ReadCodes(g);
        EXPECT_TRUE(s.Ended);
        ASSERT_FALSE(s.NextAtClear.empty()) << w;
        for (unsigned next : s.NextAtClear) EXPECT_EQ(next, 4094u);
        // Every sub-block but the last has to be full; the last may be shorter but not empty,
        // since a count of 0 would end the data.
        for (std::size_t i = 0; i + 1 < g.BlockSizes.size(); ++i) ASSERT_EQ(g.BlockSizes[i], 255u);
        EXPECT_GE(g.BlockSizes.back(), 1u);
        ExpectSamePixels(Open(Save(bmp)), bmp);
    }
}

TEST(GifWriter, RoundTripsAtEveryCodeWidthAndTableFill) {
    // Flat areas give long strings; the end code at each width and code sizes 2 to 8.
    for (int colours : {2, 3, 5, 16, 17, 200}) {
        // Every length from 1 to 80 and then steps of 37, so the end code falls just before, at
        // and after the changes of width.
        for (int n = 1; n < 600; n += n < 80 ? 1 : 37) {
            Bitmap bmp(n, 1, PixelFormat::Bit8);
            Palette pal;
            for (int i = 0; i < colours; ++i) pal.push_back(RGB(i, 2 * i, 255 - i));
            bmp.SetPalette(pal);
            for (int x = 0; x < n; ++x) bmp.SetRawPixel(x, 0, (x * x / 7 + x / 3) % colours);
            // The end code at the width a decoder reads it with: the data ends within its byte.
            WrittenGif g = Parse(Save(bmp));
            CodeStream s = ReadCodes(g);
            ASSERT_TRUE(s.Ended) << colours << " colours, " << n << " pixels";
            // No byte may follow the one with the end code's last bit: if that code ends at bit
            // 17, the data must be 3 bytes long.
            ASSERT_EQ((s.Bits + 7) / 8, g.Data.size()) << colours << " colours, " << n << " pixels";
            TGIFImage gif;
            gif.LoadFromStream(Save(bmp));
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(gif.Images()[0].Pixels[x], bmp.RawPixel(x, 0))
                    << colours << " colours, " << n << " pixels, at " << x;
        }
    }
    // Three million equal pixels, for which strings grow as long as the table lets them.
    Bitmap flat(2000, 1500, PixelFormat::Bit8);
    ExpectSamePixels(Open(Save(flat)), flat);
}

// Even without pixels the code stream must be closed by an end code. A frame of size 0 takes the
// screen's size when read, and as the screen is also 0 x 0 the picture stays empty.
TEST(GifWriter, EmptyPictureSavesAnEmptyFrame) {
    Bitmap empty(0, 0);
    WrittenGif g = Parse(Save(empty));
    EXPECT_EQ(g.Width, 0);
    EXPECT_EQ(g.Height, 0);
    EXPECT_TRUE(g.Trailer);
    EXPECT_TRUE(ReadCodes(g).Ended);
    EXPECT_TRUE(Open(Save(empty)).Empty());
}

TEST(GifWriter, SavedFileOpensThroughTheFileCommands) {
    Bitmap bmp = Noise(40, 30, PixelFormat::Bit8);
    test::TempDir dir;
    std::string path = dir / "roundtrip.gif";
    SavePicture(bmp, path);
    Bitmap back = OpenPicture(path);
    // The bitmap was saved with 8 bits per pixel, but an opened picture is in the device format,
    // so the comparison goes by colour and not by stored bytes.
    EXPECT_EQ(back.Format(), PixelFormat::Device);
    ExpectSamePixels(back, bmp);
}

} // namespace
