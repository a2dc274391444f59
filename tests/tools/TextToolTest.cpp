// The text preview built with a block font (every character a 2 x 2 block in a 3 x 4 cell) and
// checked pixel by pixel, and the preview drawn onto pictures of every format.
#include "tools/TextTool.h"
#include "raster/Canvas.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace rasto;

namespace {

// Checks the text preview by replacing the real font with one whose ink is known in advance.
// Options makes the input, BuildTextPreview measures and writes through BlockFont, and the picture
// is turned into a grid of characters that is compared with the grid ExpectedPreview works out on
// its own. Further tests cover the inputs that must raise an error and the integer parser behind
// the shadow offsets. The last part draws finished previews onto small documents and compares each
// pixel with a clipping and transparency rule written out in the test.
constexpr int kCellWidth = 3;
constexpr int kCellHeight = 4;

// Character i of a text: a block at columns 3i and 3i + 1, rows 1 and 2 of its cell.
class BlockFont final : public TextRenderer {
public:
    // Negative means off, so 0 is a width that can be forced. It lets a test claim a width of 2^40
    // without building a text that long.
    std::int64_t ForcedWidth = -1; // a measured width, when set
    int Writes = 0;

    TextExtent Measure(const TextFont&, std::string_view text) override {
        if (ForcedWidth >= 0) return {ForcedWidth, kCellHeight};
        return {static_cast<std::int64_t>(text.size()) * kCellWidth, kCellHeight};
    }
    void Write(Bitmap& target, int x, int y, const TextFont&, std::string_view text,
               TColor color) override {
        // Counts calls, not letters: one for the text and one more when a shadow is written.
        ++Writes;
        EXPECT_EQ(target.Format(), PixelFormat::Device);
        // With x = 5 the second letter (i = 1) fills columns 8 and 9. The third column of a cell
        // and its rows 0 and 3 stay empty, so a shift by one pixel is visible.
        for (std::size_t i = 0; i < text.size(); ++i)
            for (int dy = 1; dy <= 2; ++dy)
                for (int dx = 0; dx <= 1; ++dx)
                    target.SetPixel(x + static_cast<int>(i) * kCellWidth + dx, y + dy, color);
    }
};

// The expected preview: background, then the shadow's blocks, then the text's, each letter the
// 2 x 2 block BlockFont draws.
std::vector<std::string> ExpectedPreview(const std::string& text, bool shadow, long long dx,
                                         long long dy) {
    // The 10 is a margin of 5 on both sides: "abc" gives 3 * 3 + 10 = 19 columns and 4 + 10 = 14
    // rows.
    const int w = static_cast<int>(text.size()) * kCellWidth + 10, h = kCellHeight + 10;
    std::vector<std::string> g(h, std::string(w, '.'));
    // Works in long long because 5 + INT_MAX does not fit an int. The bounds check inside does the
    // clipping: a shadow 7 down has y0 = 12 and rows 13 and 14, of which a 14-row grid keeps row
    // 13.
    auto blocks = [&](long long x0, long long y0, char c) {
        for (long long i = 0; i < static_cast<long long>(text.size()); ++i)
            for (long long y = y0 + 1; y <= y0 + 2; ++y)
                for (long long x = x0 + i * kCellWidth; x <= x0 + i * kCellWidth + 1; ++x)
                    if (x >= 0 && x < w && y >= 0 && y < h) g[y][x] = c;
    };
    // The shadow goes first so that the text wins where they overlap. With offset 1, 1 the first
    // shadow block covers columns 6 and 7, rows 7 and 8, and the shared pixel (6, 7) ends as '#'.
    if (shadow) blocks(5 + dx, 5 + dy, 's');
    blocks(5, 5, '#');
    return g;
}

// The leading newline puts the first row on its own line in a failure message, so the columns of
// both grids line up.
std::string Show(const std::vector<std::string>& g) {
    std::string s = "\n";
    for (const auto& row : g) s += row + '\n';
    return s;
}

// Background '.', text '#', shadow 's', anything else '?'.
std::string Show(const Bitmap& bmp, const TextOptions& o) {
    std::string s = "\n";
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            TColor c = bmp.Pixel(x, y);
            // The first match wins, so the three colours must differ for the grid to mean
            // anything; Options sees to that.
            s += c == o.TextColor ? '#' : c == o.ShadowColor ? 's' : c == o.Background ? '.' : '?';
        }
        s += '\n';
    }
    return s;
}

// Leaves Shadow and Transparent at their defaults; a test that needs them sets them itself.
TextOptions Options(const std::string& text) {
    TextOptions o;
    o.Text = text;
    o.TextColor = clNavy;
    o.Background = clYellow;
    o.ShadowColor = clRed;
    return o;
}

struct ShadowCase {
    const char* Name;
    // The offsets as the user would type them; Dx and Dy are the numbers those strings stand for.
    std::string X, Y;
    long long Dx, Dy;
};

// GoogleTest finds this through the argument's namespace and prints the case name where it would
// otherwise dump the struct's bytes.
void PrintTo(const ShadowCase& c, std::ostream* os) {
    *os << c.Name;
}

class TextPreviewShadow : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(TextPreviewShadow, ShadowBlocksBehindTheTextCutAtTheEdge) {
    const ShadowCase& c = GetParam();
    TextOptions o = Options("abc");
    o.Shadow = true;
    o.ShadowX = c.X;
    o.ShadowY = c.Y;
    BlockFont font;
    TextPreview p = BuildTextPreview(o, font);
    EXPECT_EQ(Show(p.Picture, o), Show(ExpectedPreview(o.Text, true, c.Dx, c.Dy)));
}

// The picture is 19 x 14. Six to the right puts the last shadow block in columns 17 and 18, the
// final two; seven down leaves one of its two rows. The extreme offsets push the shadow right out,
// and adding the margin to them must not overflow.
INSTANTIATE_TEST_SUITE_P(
    Offsets, TextPreviewShadow,
    ::testing::Values(ShadowCase{"TwoTwo", "2", "2", 2, 2},
                      ShadowCase{"OneOverlapping", "1", "1", 1, 1},
                      ShadowCase{"UpAndLeft", "-3", "-2", -3, -2},
                      ShadowCase{"SixPastTheRightEdge", "6", "0", 6, 0},
                      ShadowCase{"SevenPastTheBottom", "0", "7", 0, 7},
                      ShadowCase{"PlusSign", "+4", "3", 4, 3},
                      ShadowCase{"LargestOffsets", "2147483647", "2147483647", INT_MAX, INT_MAX},
                      ShadowCase{"SmallestOffsets", "-2147483648", "-2147483648", INT_MIN, INT_MIN},
                      ShadowCase{"MixedExtremes", "2147483647", "-2147483648", INT_MAX, INT_MIN}),
    [](const auto& info) { return std::string(info.param.Name); });

// Transparent is just carried along in the result: the picture has to be the same for both values.
TEST(TextPreview, MarginOfFiveAroundTheTextInTheBackground) {
    for (bool transparent : {false, true}) {
        TextOptions o = Options("ab");
        o.Transparent = transparent;
        BlockFont font;
        TextPreview p = BuildTextPreview(o, font);
        EXPECT_EQ(p.Picture.Format(), PixelFormat::Device);
        EXPECT_EQ(p.Transparent, transparent);
        EXPECT_EQ(Show(p.Picture, o), Show(ExpectedPreview(o.Text, false, 0, 0)));
    }
}

TEST(TextPreview, EmptyTextIsTheMarginsOnly) {
    TextOptions o = Options("");
    BlockFont font;
    TextPreview p = BuildTextPreview(o, font);
    EXPECT_EQ(p.Picture.Width(), 10);
    // The height still comes from the measured cell, so an empty text gives 10 x 14 and not 10 x
    // 10.
    EXPECT_EQ(p.Picture.Height(), kCellHeight + 10);
    EXPECT_EQ(Show(p.Picture, o), Show(ExpectedPreview("", false, 0, 0)));
}

TEST(TextPreview, FarShadowWritesNoLettersOutside) {
    TextOptions o = Options("abc");
    o.Shadow = true;
    o.ShadowX = "2147483647";
    BlockFont font;
    // The result is dropped on purpose, as the count of writes is what matters. The huge X alone
    // puts the shadow outside, whatever ShadowY is.
    BuildTextPreview(o, font);
    EXPECT_EQ(font.Writes, 1); // the text only
}

struct FailureCase {
    const char* Name;
    bool Shadow;
    std::string X, Y;
    // Goes into BlockFont::ForcedWidth, so the text stays "abc" whatever width is claimed.
    std::int64_t Width;
    std::string Message; // empty: the build succeeds
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class TextPreviewFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TextPreviewFailure, ClearErrorOrAPreview) {
    const FailureCase& c = GetParam();
    TextOptions o = Options("abc");
    o.Shadow = c.Shadow;
    o.ShadowX = c.X;
    o.ShadowY = c.Y;
    BlockFont font;
    font.ForcedWidth = c.Width;
    if (c.Message.empty()) {
        TextPreview p = BuildTextPreview(o, font);
        // Returns before the check on Writes, which is meant for the failing cases: a preview that
        // succeeds does write.
        EXPECT_EQ(p.Picture.Width(), c.Width + 10);
        return;
    }
    try {
        BuildTextPreview(o, font);
        // FAIL returns from the test, so a missing error is reported once and the later check is
        // skipped.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), c.Message);
    }
    // All checks must come before the first drawing call, so a failed build has written nothing.
    EXPECT_EQ(font.Writes, 0);
}

// A width of kMaxImageSide - 10 plus the two margins is exactly the limit, and - 9 is one over.
// FarTooWide also has a bad offset "x" but expects the size message, which pins the order: size
// first, then offsets. Its 2^40 does not fit 32 bits, so a width narrowed too early would slip
// past the limit. Without a shadow the offsets are not parsed at all.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TextPreviewFailure,
    ::testing::Values(
        FailureCase{"WidestThatFits", false, "2", "2", kMaxImageSide - 10, ""},
        FailureCase{"OnePastTheSideLimit", false, "2", "2", kMaxImageSide - 9, kTooLargeText},
        FailureCase{"FarTooWide", true, "x", "2", std::int64_t(1) << 40, kTooLargeText},
        FailureCase{"ShadowXNotAnInteger", true, "x1", "2", 9, "'x1' is not a valid integer value"},
        FailureCase{"ShadowYEmpty", true, "2", "", 9, "'' is not a valid integer value"},
        FailureCase{"ShadowXPastInt", true, "2147483648", "2", 9,
                    "'2147483648' is not a valid integer value"},
        FailureCase{"NoShadowIgnoresOffsets", false, "x", "y", 9, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ParseInteger, WholeNumbersOf32Bits) {
    struct Row {
        const char* Text;
        std::optional<int> Value;
    };
    // Both ends of the int range are paired with the value one past them, and the 20-digit number
    // overflows 64 bits as well. A sign needs digits after it, and the whole string must be used
    // up, so blanks on either side, "1.5" and "0x10" give no value.
    const Row rows[] = {{"0", 0},
                        {"2", 2},
                        {"-7", -7},
                        {"+7", 7},
                        {"007", 7},
                        {"2147483647", INT_MAX},
                        {"-2147483648", INT_MIN},
                        {"2147483648", std::nullopt},
                        {"-2147483649", std::nullopt},
                        {"99999999999999999999", std::nullopt},
                        {"", std::nullopt},
                        {"-", std::nullopt},
                        {"1.5", std::nullopt},
                        {" 1", std::nullopt},
                        {"1 ", std::nullopt},
                        {"0x10", std::nullopt},
                        {"abc", std::nullopt}};
    for (const Row& r : rows) EXPECT_EQ(ParseInteger(r.Text), r.Value) << '"' << r.Text << '"';
}

// ---- the preview on the document ------------------------------------------------------------

constexpr PixelFormat kAllFormats[] = {PixelFormat::Device, PixelFormat::Bit1,  PixelFormat::Bit4,
                                       PixelFormat::Bit8,   PixelFormat::Bit15, PixelFormat::Bit16,
                                       PixelFormat::Bit24,  PixelFormat::Bit32};

// What a pixel of `format` holds after `color` is written to it.
TColor Stored(PixelFormat format, TColor color) {
    // Writing and reading back one pixel lets the format do its own rounding, so the test needs no
    // table of palettes or channel widths.
    Bitmap one(1, 1, format);
    one.SetPixel(0, 0, color);
    return one.Pixel(0, 0);
}

struct PlaceCase {
    const char* Name;
    // Where the preview's top-left corner lands on the document; negative values cut off its left
    // or top.
    int X, Y;
    bool Transparent;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.Name;
}

class TextOnPicture : public ::testing::TestWithParam<std::tuple<PixelFormat, PlaceCase>> {};

TEST_P(TextOnPicture, PreviewAtTheClickPointClipped) {
    const auto& [format, c] = GetParam();
    TextOptions o = Options("ab");
    o.TextColor = clBlack;
    o.Background = clWhite;
    o.Shadow = true;
    o.ShadowX = "1";
    o.ShadowY = "1";
    o.Transparent = c.Transparent;
    BlockFont font;
    const TextPreview p = BuildTextPreview(o, font);

    // A one-bit pixel has just two values, so the ground there is black instead of blue.
    const TColor ground = format == PixelFormat::Bit1 ? clBlack : clBlue;
    Bitmap doc(30, 20, format);
    FillBitmap(doc, ground);
    DrawTextPreview(doc, c.X, c.Y, p);
    for (int y = 0; y < doc.Height(); ++y)
        for (int x = 0; x < doc.Width(); ++x) {
            // Turns a document pixel into a preview pixel. At -4, -6 the document's (0, 0) shows
            // the preview's (4, 6), and 12 x 8 of the 16 x 14 preview is left.
            const int px = x - c.X, py = y - c.Y;
            const bool inside =
                px >= 0 && py >= 0 && px < p.Picture.Width() && py < p.Picture.Height();
            TColor want = Stored(format, ground);
            // White is the colour left out because the corner of this preview is plain background.
            // The test looks at the preview's own colour before it is stored, so a shadow pixel is
            // still expected to be drawn when the format rounds it.
            if (inside && !(c.Transparent && p.Picture.Pixel(px, py) == clWhite))
                want = Stored(format, p.Picture.Pixel(px, py));
            // ASSERT stops at the first wrong pixel; a misplaced preview would otherwise print
            // hundreds of lines.
            ASSERT_EQ(doc.Pixel(x, y), want) << FormatName(format) << " at " << x << ", " << y;
        }
}

// Eight formats times five places make 40 cases. "Outside" starts at column 30, the first one past
// the 30-wide document, so nothing may change.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextOnPicture,
    ::testing::Combine(::testing::ValuesIn(kAllFormats),
                       ::testing::Values(PlaceCase{"Inside", 3, 2, false},
                                         PlaceCase{"InsideTransparent", 3, 2, true},
                                         PlaceCase{"CutTopLeft", -4, -6, false},
                                         PlaceCase{"CutBottomRight", 20, 12, true},
                                         PlaceCase{"Outside", 30, 0, false})),
    [](const auto& info) {
        return std::string(FormatName(std::get<0>(info.param))) + "_" +
               std::get<1>(info.param).Name;
    });

TEST(TextOnPicture, TransparentLeavesOutTheBottomLeftColour) {
    // A shadow pushed into the bottom-left corner makes that colour the one left out.
    TextOptions o = Options("ab");
    o.Shadow = true;
    // The first shadow block starts at column 5 - 5 = 0 and at y = 5 + 7 = 12, so its upper row is
    // row 13, the last of 14. That covers the bottom-left pixel.
    o.ShadowX = "-5";
    o.ShadowY = "7";
    o.Transparent = true;
    BlockFont font;
    TextPreview p = BuildTextPreview(o, font);
    // Without this the loop below would test the ordinary case, with the background left out.
    ASSERT_EQ(BottomLeftColor(p.Picture), o.ShadowColor);
    Bitmap doc(p.Picture.Width(), p.Picture.Height(), PixelFormat::Bit24);
    FillBitmap(doc, clLime);
    DrawTextPreview(doc, 0, 0, p);
    for (int y = 0; y < doc.Height(); ++y)
        for (int x = 0; x < doc.Width(); ++x) {
            TColor src = p.Picture.Pixel(x, y);
            // The yellow background has to be drawn this time. Bit24 keeps these colours exactly,
            // so no rounding through Stored is needed.
            EXPECT_EQ(doc.Pixel(x, y), src == o.ShadowColor ? clLime : src) << x << ", " << y;
        }
}

} // namespace
