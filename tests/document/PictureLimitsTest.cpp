// The readers' own picture limits, lower than the bitmap limits: a picture past them, at its side
// or at its bytes, is refused with the text of a picture too large, from memory and read as a file
// is; one just within them opens as it does under the bitmap limits. And what a paste of another
// program's image bytes makes of them, under the bitmap limits and under lower ones.
#include "document/Files.h"
#include "document/PastedBytes.h"
#include "formats/FileLikeSource.h"
#include "formats/FormatTestSupport.h"
#include "raster/Error.h"
#include "support/HostileInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace rasto;
using rasto::test::ErrorText;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 9 x 6 picture of random bytes in `format`.
Bitmap Random(PixelFormat format) {
    static std::mt19937 random(5);
    return DecodePicture(FileKind::Bmp, test::RandomBmpFile(format, 9, 6, false, random));
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// A run-length file whose data end with the end of a line instead of the end of the bitmap.
Bytes EndlessRuns(Bytes runs) {
    runs.back() = 0;
    return runs;
}

// The same colours at every pixel: `b` in the device format, a conversion that loses nothing.
bool SameColours(const Bitmap& a, Bitmap b) {
    b.SetPixelFormat(PixelFormat::Device);
    return SamePicture(a, b);
}

struct FileCase {
    const char* Name;
    FileKind Kind;
    Bytes File;
};

// A file of each way each reader makes its picture.
std::vector<FileCase> FileCases() {
    const Bitmap colour = Random(PixelFormat::Bit24);
    return {
        {"bmp24", FileKind::Bmp, EncodePicture(FileKind::Bmp, colour)},
        {"bmp1", FileKind::Bmp, EncodePicture(FileKind::Bmp, Random(PixelFormat::Bit1))},
        {"bmp_run_length", FileKind::Bmp, test::RleBmp(9, 6)},
        {"pcx256", FileKind::Pcx, test::ReadData("pcx/pcx256.pcx")},
        {"pcx16", FileKind::Pcx, test::ReadData("pcx/pcx16.pcx")},
        {"pcx_of_bmp_data", FileKind::Pcx, EncodePicture(FileKind::Bmp, colour)},
        {"jpeg", FileKind::Jpeg, EncodePicture(FileKind::Jpeg, colour)},
        {"gif", FileKind::Gif, EncodePicture(FileKind::Gif, Random(PixelFormat::Bit8))},
        {"png", FileKind::Png, EncodePicture(FileKind::Png, colour)},
    };
}

DisplayFacts Within(const PictureLimits& limits, std::size_t window = kFileStartBytes) {
    DisplayFacts display;
    display.Limits = limits;
    display.WindowBytes = window;
    return display;
}

} // namespace

TEST(ReaderLimits, APicturePastTheReadersLimitsIsRefusedAsTooLarge) {
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.Name);
        const Bitmap whole = DecodePicture(c.Kind, c.File);
        ASSERT_FALSE(whole.Empty());
        const int side = std::max(whole.Width(), whole.Height());
        const std::uint64_t bytes = static_cast<std::uint64_t>(
            RowBytes(whole.Width(), whole.BitsPerPixel()) * whole.Height());
        const struct {
            const char* Name;
            PictureLimits Limits;
            bool Opens;
        } limits[] = {
            {"just within", {side, bytes}, true},
            {"a side too short", {side - 1, bytes}, false},
            {"a byte too few", {side, bytes - 1}, false},
        };
        const DecodeFunction decode = FileKindRow(c.Kind).Decode;
        for (const auto& l : limits) {
            SCOPED_TRACE(l.Name);
            const MemorySource memory(c.File);
            const test::FileLikeSource file(c.File);
            const ByteSource* sources[] = {&memory, &file};
            for (const ByteSource* source : sources) {
                SCOPED_TRACE(source == &file ? "read as a file" : "from memory");
                if (l.Opens)
                    EXPECT_TRUE(SamePicture(decode(*source, Within(l.Limits, 7)), whole));
                else
                    EXPECT_EQ(ErrorText([&] { decode(*source, Within(l.Limits, 7)); }),
                              kTooLargeText);
            }
        }
    }
}

TEST(PastedBytes, EachTypeIsTheDevicePictureItsFileOpensAs) {
    const struct {
        const char* Type;
        FileKind Kind;
    } types[] = {
        {"image/png", FileKind::Png},
        {"image/bmp", FileKind::Bmp},
        {"image/jpeg", FileKind::Jpeg},
        {"image/gif", FileKind::Gif},
    };
    for (const FileCase& c : FileCases()) {
        for (const auto& t : types) {
            if (t.Kind != c.Kind) continue;
            SCOPED_TRACE(c.Name);
            const Bitmap pasted = PastedBytesPicture(t.Type, c.File);
            EXPECT_EQ(pasted.Format(), PixelFormat::Device);
            EXPECT_TRUE(SameColours(pasted, DecodePicture(c.Kind, c.File)));
        }
    }
    EXPECT_TRUE(PastedBytesPicture("image/bmp", {}).Empty()); // as an empty file opens
    EXPECT_TRUE(
        PastedBytesPicture("image/tiff", EncodePicture(FileKind::Png, Random(PixelFormat::Bit24)))
            .Empty());
}

// A picture past the limits says so; bytes that are no picture of their type say that they cannot
// be pasted, whatever size their header claims.
TEST(PastedBytes, WhatMakesNoPictureFailsAsAPasteReportsIt) {
    const Bytes png = EncodePicture(FileKind::Png, Random(PixelFormat::Bit24));
    const Bytes bmp8 = EncodePicture(FileKind::Bmp, Random(PixelFormat::Bit8));
    const Bytes runs = test::RleBmp(9, 6);
    const Bytes bigRuns = test::RleBmp(16385, 16384); // 256 MiB of 8 bits, 1 GiB and more as device
    const std::string words = "no picture at all, only words";
    const Bytes text(words.begin(), words.end());
    // 8 bits a pixel fit, the device format's 32 do not.
    const PictureLimits ownFormatOnly{9, 12 * 6};
    const struct {
        const char* Name;
        const char* Type;
        Bytes Item;
        PictureLimits Limits;
        const char* Text;
    } cases[] = {
        {"png past a side", "image/png", png, {8, 1 << 20}, kTooLargeText},
        {"png past the bytes", "image/png", png, {9, 9 * 6 * 4 - 1}, kTooLargeText},
        {"png cut in its header", "image/png", Cut(png, 20), {}, kPasteFailedText},
        {"words as a gif", "image/gif", text, {}, kPasteFailedText},
        {"words as a jpeg", "image/jpeg", text, {}, kPasteFailedText},
        {"bmp rows past the device limits", "image/bmp", bmp8, ownFormatOnly, kTooLargeText},
        {"bmp runs past the device limits", "image/bmp", runs, ownFormatOnly, kTooLargeText},
        {"bmp runs past the bitmap limits as a device picture",
         "image/bmp",
         bigRuns,
         {},
         kTooLargeText},
        {"bmp runs that never end", "image/bmp", EndlessRuns(runs), {}, kPasteFailedText},
        {"bmp runs that never end, past the device limits", "image/bmp", EndlessRuns(runs),
         ownFormatOnly, kPasteFailedText},
        {"bmp runs that never end, past the bitmap limits as a device picture",
         "image/bmp",
         EndlessRuns(bigRuns),
         {},
         kPasteFailedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorText([&] { PastedBytesPicture(c.Type, c.Item, c.Limits); }), c.Text);
    }
}
