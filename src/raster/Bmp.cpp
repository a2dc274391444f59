// BMP reading and writing.
//
// Read: file header of 14 bytes, then an info header of 12 (core), 16 or 64 (the two-part
// variants, only their first fields used), 40, 52, 56, 108 or 124 bytes; 1, 4, 8, 16, 24 and
// 32 bits per pixel; uncompressed, RLE8, RLE4 and bit-field layouts; bottom-up or top-down rows;
// colour tables shorter than the bit depth allows or missing (missing entries read as black).
// 16-bit files with the 5-5-5 layout give the 15-bit format, 5-6-5 the 16-bit one; 32-bit files
// in blue, green, red order give the 32-bit format; any other bit-field layout is converted to
// 32 bits. The headers and colour table come from the source's first bytes. Every size is checked
// against the bitmap limits before anything is allocated (a picture past them fails with
// kTooLargeText), and every read is bounds-checked, so a hostile file fails with "Bitmap image is
// not valid".
//
// Write: 14-byte file header, 40-byte info header, three colour masks for the 16-bit (5-6-5)
// format, a colour table of the palette's length for the indexed formats, and the rows
// bottom-up, each padded to a multiple of 4 bytes. The device format is written as 32 bits.
#include "Bitmap.h"

#include "ByteReader.h"
#include "Error.h"
#include "io/ByteSource.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace rasto {

namespace {

enum : std::uint32_t {
    kBiRgb = 0,
    kBiRle8 = 1,
    kBiRle4 = 2,
    kBiBitfields = 3,
    kBiAlphaBitfields = 6
};

struct Masks {
    std::uint32_t R = 0, G = 0, B = 0;
};

// A channel of a bit-field pixel expanded to 8 bits.
struct Channel {
    int Shift = 0;
    int Bits = 0;
    explicit Channel(std::uint32_t mask) {
        if (mask == 0) return;
        Shift = std::countr_zero(mask);
        Bits = std::popcount(mask >> Shift);
        if (Bits > 8) { // keep the top 8 bits of a wide channel
            Shift += Bits - 8;
            Bits = 8;
        }
    }
    unsigned Get(std::uint32_t v) const {
        if (Bits == 0) return 0;
        unsigned x = (v >> Shift) & ((1u << Bits) - 1);
        // Repeat the high bits into the low ones: full scale stays full scale.
        unsigned out = 0;
        int filled = 0;
        while (filled < 8) {
            out = (out << Bits) | x;
            filled += Bits;
        }
        return (out >> (filled - 8)) & 0xFF;
    }
};

[[noreturn]] void Invalid() {
    throw Error(kInvalidBitmapText);
}

void DecodeRle(ByteReader& in, Bitmap& bmp, bool rle4, bool topDown) {
    const int w = bmp.Width(), h = bmp.Height();
    int x = 0, line = 0; // line counts from the first stored row
    // Pixels past the end of a line are dropped; x stops at w so no count can overflow.
    auto put = [&](unsigned index) {
        if (x < w) {
            bmp.SetRawPixel(x, topDown ? line : h - 1 - line, index);
            ++x;
        }
    };
    while (!in.AtEnd() && line < h) {
        unsigned count = in.U8();
        unsigned value = in.U8();
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++line;
            break;
        case 1: // end of bitmap
            return;
        case 2: { // delta
            unsigned dx = in.U8(), dy = in.U8();
            x = std::min(w, x + static_cast<int>(dx));
            line += static_cast<int>(dy);
            break;
        }
        default: { // absolute run, padded to a 16-bit boundary
            unsigned bytes = rle4 ? (value + 1) / 2 : value;
            auto run = in.Take(bytes);
            for (unsigned i = 0; i < value; ++i)
                put(rle4 ? ((i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4)) : run[i]);
            if (bytes & 1) in.Skip(in.Left() ? 1 : 0);
            break;
        }
        }
    }
}

// Whether a run-length stream reaches its end-of-bitmap marker, or covers all h lines, before the
// data ends: walked as DecodeRle reads it, without writing a pixel.
bool RleReachesItsEnd(ByteReader in, int h, bool rle4) {
    int line = 0;
    while (line < h) {
        if (in.Left() < 2) return false;
        const unsigned count = in.U8(), value = in.U8();
        if (count > 0) continue;
        if (value == 0) {
            ++line;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (in.Left() < 2) return false;
            in.U8();
            line += in.U8();
        } else {
            const unsigned bytes = rle4 ? (value + 1) / 2 : value;
            if (in.Left() < bytes) return false;
            in.Skip(bytes);
            if (bytes & 1) in.Skip(in.Left() ? 1 : 0);
        }
    }
    return true;
}

} // namespace

namespace {

// What the headers of a BMP file say, read from its first bytes; the checks against the file's
// length use `fileSize`, so that the first bytes alone (headers and colour table) suffice.
struct BmpPlan {
    int Width = 0, Height = 0;
    bool TopDown = false, Rle = false, Rle4 = false;
    bool Convert = false; // bit fields of a layout no format has: decode each pixel
    unsigned Bits = 0;
    Masks BitMasks;
    PixelFormat Format = PixelFormat::Device;
    Palette Colors;
    std::size_t PixelStart = 0; // where the pixel data begins in the file
    std::size_t FileStride = 0; // bytes of a row in the file, padding included
    std::size_t Used = 0;       // bytes of a row that hold pixels
};

BmpPlan PlanBmp(std::span<const std::uint8_t> bytes, std::size_t fileSize,
                const PictureLimits& limits) {
    ByteReader in(bytes, kInvalidBitmapText);
    if (fileSize < 14 || in.U8() != 'B' || in.U8() != 'M') Invalid();
    in.U32(); // file size: often wrong in the wild, never trusted
    in.U32(); // reserved
    std::uint32_t offBits = in.U32();

    const std::size_t infoStart = in.Pos();
    std::uint32_t infoSize = in.U32();
    std::int64_t width, height;
    unsigned bits;
    std::uint32_t compression = kBiRgb, colorsUsed = 0;
    Masks masks;
    bool core = infoSize == 12;
    if (core) {
        width = in.U16();
        height = in.I16();
        in.U16(); // planes
        bits = in.U16();
    } else if (infoSize == 16 || infoSize == 40 || infoSize == 52 || infoSize == 56 ||
               infoSize == 64 || infoSize == 108 || infoSize == 124) {
        width = in.I32();
        height = in.I32();
        in.U16(); // planes
        bits = in.U16();
        if (infoSize >= 40) {
            compression = in.U32();
            in.U32(); // image size
            in.U32(); // resolution
            in.U32();
            colorsUsed = in.U32();
            in.U32(); // colours important
        }
        if (infoSize == 64) compression = compression == kBiRgb ? kBiRgb : 0xFFFFFFFFu;
    } else {
        Invalid();
    }
    in.Seek(infoStart + infoSize);

    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) Invalid();

    bool rle = compression == kBiRle8 || compression == kBiRle4;
    bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (compression != kBiRgb && !rle && !fields) Invalid();
    if (compression == kBiRle8 && bits != 8) Invalid();
    if (compression == kBiRle4 && bits != 4) Invalid();
    if (fields && bits != 16 && bits != 32) Invalid();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();

    if (fields) {
        if (infoSize >= 52) {
            ByteReader m(bytes.subspan(infoStart + 40, 12), kInvalidBitmapText);
            masks = {m.U32(), m.U32(), m.U32()};
        } else {
            masks = {in.U32(), in.U32(), in.U32()};
            if (compression == kBiAlphaBitfields) in.U32();
        }
    } else if (bits == 16) {
        masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bits == 32) {
        masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    PixelFormat format;
    bool convert = false;
    switch (bits) {
    case 1:
        format = PixelFormat::Bit1;
        break;
    case 4:
        format = PixelFormat::Bit4;
        break;
    case 8:
        format = PixelFormat::Bit8;
        break;
    case 16:
        if (masks.R == 0x7C00 && masks.G == 0x03E0 && masks.B == 0x001F)
            format = PixelFormat::Bit15;
        else if (masks.R == 0xF800 && masks.G == 0x07E0 && masks.B == 0x001F)
            format = PixelFormat::Bit16;
        else {
            format = PixelFormat::Bit32;
            convert = true;
        }
        break;
    case 24:
        format = PixelFormat::Bit24;
        break;
    default:
        format = PixelFormat::Bit32;
        convert = !(masks.R == 0xFF0000 && masks.G == 0x00FF00 && masks.B == 0x0000FF);
        break;
    }
    if (!limits.Fits(width, height, rasto::BitsPerPixel(format))) throw Error(kTooLargeText);

    Palette palette;
    if (bits <= 8) {
        std::size_t max = std::size_t(1) << bits;
        std::size_t count = colorsUsed == 0 || colorsUsed > max ? max : colorsUsed;
        std::size_t entry = core ? 3 : 4;
        // A table may be shorter than it claims or missing: it ends where the pixels begin.
        std::size_t room = fileSize - in.Pos();
        if (offBits >= in.Pos() && offBits <= fileSize) room = offBits - in.Pos();
        if (count > room / entry) count = room / entry;
        palette.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t b = in.U8(), g = in.U8(), r = in.U8();
            if (!core) in.U8();
            palette.push_back(RGB(r, g, b));
        }
    }
    // Pixel data starts at offBits when that points past the headers. An offset at or past the
    // end of the file leaves no pixel data in it: reading on from the headers would show bytes
    // the file never meant as pixels.
    if (offBits >= fileSize) Invalid();
    const std::size_t start = offBits >= in.Pos() ? offBits : in.Pos();

    BmpPlan plan;
    plan.Width = static_cast<int>(width);
    plan.Height = static_cast<int>(height);
    plan.TopDown = topDown;
    plan.Rle = rle;
    plan.Rle4 = compression == kBiRle4;
    plan.Convert = convert;
    plan.Bits = bits;
    plan.BitMasks = masks;
    plan.Format = format;
    plan.Colors = std::move(palette);
    plan.PixelStart = start;
    plan.FileStride = RowBytes(plan.Width, static_cast<int>(bits));
    plan.Used = (static_cast<std::size_t>(width) * bits + 7) / 8;
    // The file must hold what its header promises before the picture is made: the rows (a
    // run-length stream is walked by the caller). A few bytes may declare a picture of a gigabyte.
    if (!rle &&
        fileSize - start < plan.FileStride * static_cast<std::size_t>(plan.Height - 1) + plan.Used)
        Invalid(); // the last row's padding may be missing; its pixels may not
    return plan;
}

// The picture of a plan: zero bytes and the file's colour table when it has one (a file without
// any table gets the format's own palette rather than all black).
Bitmap PictureOf(BmpPlan& plan) {
    Bitmap result(plan.Width, plan.Height, plan.Format);
    if (plan.Bits <= 8 && !plan.Colors.empty()) result.SetPalette(std::move(plan.Colors));
    return result;
}

// The picture of a whole file whose pixels are decoded one by one: run-length data, or bit
// fields of a layout no format has. `bits` are those of the format the picture is to end in:
// one past the limits in them is refused once the data are known to make a picture.
Bitmap DecodeWholeFile(std::span<const std::uint8_t> bytes, const PictureLimits& limits, int bits) {
    BmpPlan plan = PlanBmp(bytes, bytes.size(), limits);
    ByteReader in(bytes, kInvalidBitmapText);
    in.Seek(plan.PixelStart);
    if (plan.Rle && !RleReachesItsEnd(in, plan.Height, plan.Rle4)) Invalid();
    if (!limits.Fits(plan.Width, plan.Height, bits)) throw Error(kTooLargeText);

    Bitmap result = PictureOf(plan);
    const int h = result.Height();
    const bool topDown = plan.TopDown;
    if (plan.Rle) {
        DecodeRle(in, result, plan.Rle4, topDown);
        return result;
    }
    const std::uint8_t* src = bytes.data() + in.Pos();
    Channel cr(plan.BitMasks.R), cg(plan.BitMasks.G), cb(plan.BitMasks.B);
    const int bpp = static_cast<int>(plan.Bits) / 8;
    for (int k = 0; k < h; ++k) {
        const std::uint8_t* s = src + plan.FileStride * k;
        std::uint8_t* d = result.ScanLine(topDown ? k : h - 1 - k);
        for (int x = 0; x < result.Width(); ++x, s += bpp, d += 4) {
            std::uint32_t v = bpp == 2
                                  ? std::uint32_t(s[0] | (s[1] << 8))
                                  : std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) |
                                        (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[3]) << 24);
            d[0] = static_cast<std::uint8_t>(cb.Get(v));
            d[1] = static_cast<std::uint8_t>(cg.Get(v));
            d[2] = static_cast<std::uint8_t>(cr.Get(v));
            d[3] = 0;
        }
    }
    return result;
}

// The rows of an uncompressed file, k = 0 .. Height - 1 as the file stores them, a batch of rows a
// read, each into rowAt(k) (room for `stride` bytes, the file's stride); done(first, end) follows
// each batch of rows first .. end - 1.
template <class RowAt, class Done>
void ReadFileRows(const ByteSource& source, const BmpPlan& plan, std::size_t stride,
                  std::size_t batch, RowAt rowAt, Done done) {
    const std::size_t h = static_cast<std::size_t>(plan.Height);
    const std::size_t available = source.Size() - plan.PixelStart;
    std::vector<std::span<std::uint8_t>> rows;
    rows.reserve(std::min(h, batch));
    for (std::size_t first = 0; first < h; first += batch) {
        const std::size_t end = std::min(h, first + batch);
        rows.clear();
        for (std::size_t k = first; k < end; ++k)
            rows.emplace_back(rowAt(k), std::min(stride, available - plan.FileStride * k));
        const std::size_t at = plan.FileStride * first;
        // Every row of the batch needs its pixels; the last one of the file may lack its padding.
        const std::size_t need = plan.FileStride * (end - 1 - first) + plan.Used;
        if (source.ReadPiecesAt(plan.PixelStart + at, rows) < need) Invalid(); // the file shrank
        done(first, end);
    }
}

// The rows straight into their places in the picture's storage (the two strides are the same),
// 1024 rows a read; then their padding cleared.
Bitmap ReadRows(const ByteSource& source, BmpPlan& plan) {
    Bitmap result = PictureOf(plan);
    const std::size_t h = static_cast<std::size_t>(plan.Height), stride = result.RowStride();
    auto row = [&](std::size_t k) {
        return result.Bits() + stride * (plan.TopDown ? k : h - 1 - k);
    };
    ReadFileRows(source, plan, stride, 1024, row, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k)
            std::memset(row(k) + plan.Used, 0, stride - plan.Used);
    });
    return result;
}

} // namespace

Bitmap ReadBmp(const ByteSource& source, const PictureLimits& limits) {
    if (source.Size() == 0) return Bitmap();
    BmpPlan plan = PlanBmp(source.Start(), source.Size(), limits);
    // A file's rows are the picture's own bytes unless each pixel needs decoding: then it is read
    // whole, run-length data being walked to its end before the picture is made.
    if (!plan.Rle && !plan.Convert) return ReadRows(source, plan);
    const WholeBytes<PixelAllocator<std::uint8_t>> whole(source);
    return DecodeWholeFile(whole.Bytes(), limits, rasto::BitsPerPixel(plan.Format));
}

Bitmap ReadBmpAsDevice(const ByteSource& source, const PictureLimits& limits) {
    if (source.Size() == 0) return Bitmap();
    const BmpPlan plan = PlanBmp(source.Start(), source.Size(), limits);
    const int deviceBits = rasto::BitsPerPixel(PixelFormat::Device);
    if (plan.Rle || plan.Convert) {
        // Run-length data that do not reach their end are no picture, whatever its size.
        const WholeBytes<PixelAllocator<std::uint8_t>> whole(source);
        Bitmap own = DecodeWholeFile(whole.Bytes(), limits, deviceBits);
        own.SetPixelFormat(PixelFormat::Device);
        return own;
    }
    if (!limits.Fits(plan.Width, plan.Height, deviceBits)) throw Error(kTooLargeText);
    // A band of the file's rows in its own format, each row then written as colours.
    constexpr std::size_t kBandRows = 64;
    const std::size_t h = static_cast<std::size_t>(plan.Height);
    Bitmap band(plan.Width, static_cast<int>(std::min(h, kBandRows)), plan.Format);
    if (plan.Bits <= 8 && !plan.Colors.empty()) band.SetPalette(plan.Colors);
    Bitmap result(plan.Width, plan.Height, PixelFormat::Device);
    std::vector<TColor> line(static_cast<std::size_t>(plan.Width));
    auto bandRow = [&](std::size_t k) { return band.Bits() + band.RowStride() * (k % kBandRows); };
    ReadFileRows(source, plan, band.RowStride(), kBandRows, bandRow,
                 [&](std::size_t first, std::size_t end) {
                     for (std::size_t k = first; k < end; ++k) {
                         band.ReadRow(static_cast<int>(k - first), line.data());
                         result.WriteRow(static_cast<int>(plan.TopDown ? k : h - 1 - k),
                                         line.data());
                     }
                 });
    return result;
}

void Bitmap::LoadFromStream(std::span<const std::uint8_t> bytes) {
    Bitmap result = ReadBmp(MemorySource(bytes));
    result.FState = FState;
    *this = std::move(result);
}

namespace {

// The BMP file SaveToStream writes, as pieces in order: the headers and colour table, made in
// `headers`, then every row where the picture holds it. Valid while both stay as they are.
std::vector<std::span<const std::uint8_t>> BmpFilePieces(const Bitmap& picture,
                                                         std::vector<std::uint8_t>& headers) {
    const PixelFormat format = picture.Format();
    const Palette& palette = picture.GetPalette();
    const int width = picture.Width(), height = picture.Height();
    const bool fields = format == PixelFormat::Bit16;
    const std::size_t stride = picture.RowStride();
    const std::size_t paletteBytes = IsIndexed(format) ? palette.size() * 4 : 0;
    const std::size_t size = 14 + 40 + (fields ? 12 : 0) + paletteBytes;
    const std::size_t image = stride * static_cast<std::size_t>(height);
    headers.assign(size, 0);
    std::uint8_t* p = headers.data();
    auto u16 = [&p](unsigned v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p += 2;
    };
    auto u32 = [&p](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    };
    *p++ = 'B';
    *p++ = 'M';
    u32(static_cast<std::uint32_t>(size + image));
    u32(0);
    u32(static_cast<std::uint32_t>(size));
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(static_cast<unsigned>(picture.BitsPerPixel()));
    u32(fields ? kBiBitfields : kBiRgb);
    u32(static_cast<std::uint32_t>(image));
    u32(0);
    u32(0);
    u32(IsIndexed(format) ? static_cast<std::uint32_t>(palette.size()) : 0);
    u32(0);
    if (fields) {
        u32(0xF800);
        u32(0x07E0);
        u32(0x001F);
    }
    if (IsIndexed(format))
        for (TColor c : palette) {
            *p++ = static_cast<std::uint8_t>(GetBValue(c));
            *p++ = static_cast<std::uint8_t>(GetGValue(c));
            *p++ = static_cast<std::uint8_t>(GetRValue(c));
            *p++ = 0;
        }
    std::vector<std::span<const std::uint8_t>> pieces;
    pieces.reserve(1 + static_cast<std::size_t>(height));
    pieces.emplace_back(headers);
    // Bottom-up: the last row of the picture comes first.
    const std::uint8_t* bits = picture.Bits();
    for (std::size_t k = static_cast<std::size_t>(height); k-- > 0;)
        pieces.emplace_back(bits + stride * k, stride);
    return pieces;
}

} // namespace

void Bitmap::SaveToStream(ByteSink& sink) const {
    std::vector<std::uint8_t> headers;
    sink.WritePieces(BmpFilePieces(*this, headers));
}

std::vector<std::uint8_t> Bitmap::SaveToStream() const {
    std::vector<std::uint8_t> headers;
    const auto pieces = BmpFilePieces(*this, headers);
    std::vector<std::uint8_t> out;
    out.reserve(headers.size() + FStride * static_cast<std::size_t>(FHeight));
    for (std::span<const std::uint8_t> piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

} // namespace rasto
