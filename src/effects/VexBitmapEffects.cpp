// The routines work on whole rows in the bitmap's own format. Two ideas make that give exactly the
// pixels of a visit through colour reads and writes:
//   - A colour operation of one pixel depends on that pixel's raw value only, so for the palette
//     formats and the 15- and 16-bit words it is a table from raw value to the raw value the write
//     would store (the nearest colour), built once per call; for 24 and 32 bits it is a pair of
//     byte masks. A 32-bit or device pixel written through a colour gets a fourth byte of 0.
//   - The neighbour effects read three rows at a time from padded copies whose border bytes are
//     255, the value every channel of a read outside the picture gives.
#include "VexBitmapEffects.h"

#include "raster/Error.h"
#include "raster/Numeric.h"
#include "raster/Palettes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace rasto {

namespace {

void Report(const Progress& progress, int done, int total) {
    if (progress) progress(done, total);
}

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline std::uint16_t Load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void Store16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A colour operation of the form (colour XOR Xor) AND And, per channel; identity, the negative and
// the channel removals are all of it.
struct ColorOp {
    TColor Xor = 0;
    TColor And = 0xFFFFFF;
    TColor operator()(TColor c) const { return (c ^ Xor) & And & 0xFFFFFFu; }
};

inline std::uint32_t BgrOf(TColor c) {
    return GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16);
}

// What writing op(colour of a raw value of `from`) into `to` stores, for every raw value; both
// bitmaps have the same format.
class ValueMap {
public:
    ValueMap(const Bitmap& from, const Bitmap& to, ColorOp op) : FFormat(to.Format()) {
        switch (FFormat) {
        case PixelFormat::Bit24:
            // The masks of one row, byte for byte, so that the loop over a row runs without a
            // pixel boundary in it.
            FXorRow.resize(static_cast<std::size_t>(to.Width()) * 3);
            FAndRow.resize(FXorRow.size());
            for (std::size_t i = 0; i < FXorRow.size(); ++i) {
                FXorRow[i] = static_cast<std::uint8_t>(BgrOf(op.Xor) >> (8 * (i % 3)));
                FAndRow[i] = static_cast<std::uint8_t>(BgrOf(op.And) >> (8 * (i % 3)));
            }
            FIdentity = op.Xor == 0 && (op.And & 0xFFFFFF) == 0xFFFFFF;
            break;
        case PixelFormat::Bit32:
        case PixelFormat::Device:
            FXor = BgrOf(op.Xor);
            FAnd = BgrOf(op.And);
            break;
        case PixelFormat::Bit15:
        case PixelFormat::Bit16:
            FLut.resize(65536);
            for (std::uint32_t v = 0; v < 65536; ++v)
                FLut[v] = static_cast<std::uint16_t>(to.PixelValue(op(from.ValueColor(v))));
            break;
        default: {
            unsigned bits = static_cast<unsigned>(to.BitsPerPixel());
            unsigned count = 1u << bits;
            FLut.resize(count);
            if (to.GetPalette().empty()) {
                std::fill(FLut.begin(), FLut.end(), 0);
            } else {
                PaletteMatcher matcher(to.GetPalette());
                for (unsigned v = 0; v < count; ++v)
                    FLut[v] = matcher.Match(op(from.ValueColor(v)));
            }
            // The same for a whole byte of packed indices.
            unsigned perByte = 8 / bits, mask = count - 1;
            for (unsigned b = 0; b < 256; ++b) {
                unsigned out = 0;
                for (unsigned i = 0; i < perByte; ++i) {
                    unsigned shift = i * bits;
                    out |= static_cast<unsigned>(FLut[(b >> shift) & mask]) << shift;
                }
                FByteLut[b] = static_cast<std::uint8_t>(out);
            }
            break;
        }
        }
    }

    // Pixels 0 .. width - 1 of a row of `from` into a row of `to` (the same row is allowed); the
    // padding bits and bytes of `dst` stay.
    void Row(const std::uint8_t* src, std::uint8_t* dst, int width) const {
        if (width <= 0) return;
        std::size_t n = static_cast<std::size_t>(width);
        switch (FFormat) {
        case PixelFormat::Bit24: {
            std::size_t bytes = 3 * n;
            if (FIdentity) {
                if (src != dst) std::memmove(dst, src, bytes);
                return;
            }
            const std::uint8_t* x = FXorRow.data();
            const std::uint8_t* a = FAndRow.data();
            for (std::size_t i = 0; i < bytes; ++i)
                dst[i] = static_cast<std::uint8_t>((src[i] ^ x[i]) & a[i]);
            return;
        }
        case PixelFormat::Bit32:
        case PixelFormat::Device: {
            const std::uint32_t x = FXor, a = FAnd & 0xFFFFFFu;
            for (std::size_t i = 0; i < n; ++i) Store32(dst + 4 * i, (Load32(src + 4 * i) ^ x) & a);
            return;
        }
        case PixelFormat::Bit15:
        case PixelFormat::Bit16:
            for (std::size_t i = 0; i < n; ++i) Store16(dst + 2 * i, FLut[Load16(src + 2 * i)]);
            return;
        case PixelFormat::Bit8:
            for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(FLut[src[i]]);
            return;
        default: {
            // 4 and 1 bits: whole bytes through the byte table, the pixels of a last partial byte
            // one by one so that the padding bits stay.
            unsigned bits = FFormat == PixelFormat::Bit4 ? 4 : 1;
            std::size_t full = n * bits / 8;
            for (std::size_t i = 0; i < full; ++i) dst[i] = FByteLut[src[i]];
            unsigned rest = static_cast<unsigned>(n * bits - full * 8) / bits;
            if (rest == 0) return;
            unsigned mask = (1u << bits) - 1, out = dst[full];
            for (unsigned i = 0; i < rest; ++i) {
                unsigned shift = 8 - bits * (i + 1);
                unsigned v = (src[full] >> shift) & mask;
                out = (out & ~(mask << shift)) | (static_cast<unsigned>(FLut[v]) << shift);
            }
            dst[full] = static_cast<std::uint8_t>(out);
            return;
        }
        }
    }

private:
    PixelFormat FFormat;
    std::uint32_t FXor = 0, FAnd = 0xFFFFFFFFu;
    std::vector<std::uint16_t> FLut;
    std::array<std::uint8_t, 256> FByteLut{};
    std::vector<std::uint8_t> FXorRow, FAndRow; // 24 bits
    bool FIdentity = false;
};

Bitmap MapColors(const Bitmap& source, ColorOp op, const Progress& progress) {
    Bitmap k = source;
    ValueMap map(source, k, op);
    for (int y = 0; y < k.Height(); ++y) {
        std::uint8_t* row = k.ScanLine(y);
        map.Row(row, row, k.Width());
        Report(progress, y + 1, k.Height());
    }
    return k;
}

// Light and Dark: every byte of the padded rows, one step towards the limit.
template <bool Up> Bitmap StepBytes(const Bitmap& source, const Progress& progress) {
    // The row length is measured between the starts of rows 0 and 1; a picture with no rows has
    // none to measure.
    if (source.Height() == 0) throw Error(kScanLineRangeText);
    Bitmap k = source;
    std::size_t stride = k.RowStride();
    for (int y = 0; y < k.Height(); ++y) {
        std::uint8_t* row = k.ScanLine(y);
        for (std::size_t i = 0; i < stride; ++i) {
            if constexpr (Up)
                row[i] = static_cast<std::uint8_t>(row[i] + (row[i] != 255));
            else
                row[i] = static_cast<std::uint8_t>(row[i] - (row[i] != 0));
        }
        Report(progress, y + 1, k.Height());
    }
    return k;
}

// Rows of colours into a bitmap, each pixel stored as the nearest colour the format holds, as
// WriteRow stores them; one nearest-colour matcher serves every row of a palette format.
class ColorRowWriter {
public:
    explicit ColorRowWriter(Bitmap& k) : FK(k), FMatcher(k.GetPalette()) {}

    // The whole of row y.
    void Write(int y, const TColor* colors) {
        int width = FK.Width();
        if (!IsIndexed(FK.Format())) {
            FK.WriteRow(y, colors);
            return;
        }
        if (FK.Format() == PixelFormat::Bit8) {
            std::uint8_t* row = FK.ScanLine(y);
            for (int x = 0; x < width; ++x) row[x] = FMatcher.Match(colors[x]);
            return;
        }
        for (int x = 0; x < width; ++x) FK.SetRawPixel(x, y, FMatcher.Match(colors[x]));
    }

private:
    Bitmap& FK;
    PaletteMatcher FMatcher; // an empty palette matches index 0
};

// --- neighbour effects ------------------------------------------------------------------------

// Three source rows around the current one, each with one pixel of 255s on either side and rows of
// 255s above the top and below the bottom. Pixels are S bytes: 3 for 24 bits in blue, green, red
// order; 4 for 32-bit and device pixels in blue, green, red, fourth byte order, and for every other
// format as colours (red, green, blue, 0), read through ReadRow.
class RowWindow {
public:
    RowWindow(const Bitmap& source, int pixelBytes) : FSource(source), FS(pixelBytes) {
        std::size_t n = (static_cast<std::size_t>(source.Width()) + 2) * FS;
        for (auto& r : FRows) r.assign((n + 3) / 4, 0xFFFFFFFFu);
        Load(FRows[2], 0);
    }

    // Moves the window to row y (0, 1, 2, ... in order).
    void Advance(int y) {
        std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
        Load(FRows[2], y + 1);
    }

    const std::uint8_t* Up() const { return Bytes(FRows[0]); }
    const std::uint8_t* Cur() const { return Bytes(FRows[1]); }
    const std::uint8_t* Down() const { return Bytes(FRows[2]); }

private:
    const Bitmap& FSource;
    std::size_t FS;
    std::array<std::vector<std::uint32_t>, 3> FRows;

    const std::uint8_t* Bytes(const std::vector<std::uint32_t>& r) const {
        return reinterpret_cast<const std::uint8_t*>(r.data()) + FS;
    }

    void Load(std::vector<std::uint32_t>& r, int y) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(r.data()) + FS;
        std::size_t n = static_cast<std::size_t>(FSource.Width()) * FS;
        if (n == 0) return; // no columns: no row storage either
        if (y < 0 || y >= FSource.Height()) {
            std::memset(bytes, 0xFF, n);
            return;
        }
        PixelFormat f = FSource.Format();
        if (f == PixelFormat::Bit24 || f == PixelFormat::Bit32 || f == PixelFormat::Device)
            std::memcpy(bytes, FSource.ScanLine(y), n);
        else
            FSource.ReadRow(y, r.data() + 1);
    }
};

// Writes one computed row (S-byte pixels as RowWindow lays them out) into the result.
class RowSink {
public:
    RowSink(Bitmap& k, int pixelBytes) : FK(k), FS(pixelBytes), FWriter(k) {
        if (!Direct()) FColors.resize(static_cast<std::size_t>(k.Width()));
    }
    // Where to compute row y.
    std::uint8_t* Target(int y) {
        return Direct() ? FK.ScanLine(y) : reinterpret_cast<std::uint8_t*>(FColors.data());
    }
    void Commit(int y) {
        std::size_t w = static_cast<std::size_t>(FK.Width());
        if (Direct()) {
            if (FS == 4) {
                std::uint8_t* row = FK.ScanLine(y);
                for (std::size_t x = 0; x < w; ++x) row[4 * x + 3] = 0;
            }
            return;
        }
        FWriter.Write(y, FColors.data());
    }

private:
    Bitmap& FK;
    int FS;
    ColorRowWriter FWriter;
    std::vector<TColor> FColors;
    bool Direct() const {
        PixelFormat f = FK.Format();
        return f == PixelFormat::Bit24 || f == PixelFormat::Bit32 || f == PixelFormat::Device;
    }
};

int PixelBytesFor(const Bitmap& b) {
    return b.Format() == PixelFormat::Bit24 ? 3 : 4;
}

// round(s / 4) and round(s / 8), a half going to the even neighbour.
inline std::uint8_t Quarter(unsigned s) {
    return static_cast<std::uint8_t>((s + 1 + ((s >> 2) & 1)) >> 2);
}
inline std::uint8_t Eighth(unsigned s) {
    return static_cast<std::uint8_t>((s + 3 + ((s >> 3) & 1)) >> 3);
}

template <int S>
void BlurRow(const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
             std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned s = cur[i + S] + cur[i - S] + down[i] + up[i];
        out[i] = Quarter(s);
    }
}

template <int S>
void BlurMoreRow(const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
                 std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned s = cur[i + S] + cur[i - S] + down[i] + up[i] + down[i + S] + up[i - S] +
                     down[i - S] + up[i + S];
        out[i] = Eighth(s);
    }
}

template <typename Kernel>
Bitmap Neighbours(const Bitmap& source, Kernel kernel, const Progress& progress) {
    Bitmap k = source;
    int s = PixelBytesFor(source);
    RowWindow window(source, s);
    RowSink sink(k, s);
    std::size_t n = static_cast<std::size_t>(source.Width()) * s;
    for (int y = 0; y < k.Height(); ++y) {
        window.Advance(y);
        std::uint8_t* out = sink.Target(y);
        kernel(s, window.Up(), window.Cur(), window.Down(), out, n);
        sink.Commit(y);
        Report(progress, y + 1, k.Height());
    }
    return k;
}

// --- rotations ----------------------------------------------------------------------------------

// Source rows y0 .. y0 + count - 1 as device values (blue, green, red, 0 read little-endian).
void DeviceRows(const Bitmap& source, int y0, int count, std::vector<std::uint32_t>& out) {
    std::size_t w = static_cast<std::size_t>(source.Width());
    out.resize(w * static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        std::uint32_t* dst = out.data() + w * j;
        const std::uint8_t* row = source.ScanLine(y0 + j);
        switch (source.Format()) {
        case PixelFormat::Bit24: {
            // Four bytes at a time, the fourth masked off; the last pixel by its three, as it may
            // end the picture's storage.
            std::size_t x = 0;
            for (; x + 1 < w; ++x) dst[x] = Load32(row + 3 * x) & 0xFFFFFFu;
            const std::uint8_t* p = row + 3 * x;
            dst[x] = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
            break;
        }
        case PixelFormat::Bit32:
        case PixelFormat::Device:
            for (std::size_t x = 0; x < w; ++x) dst[x] = Load32(row + 4 * x) & 0xFFFFFFu;
            break;
        default:
            source.ReadRow(y0 + j, dst);
            for (std::size_t x = 0; x < w; ++x) dst[x] = BgrOf(dst[x]);
            break;
        }
    }
}

template <bool Left> Bitmap Rotate(const Bitmap& source, const Progress& progress) {
    int w = source.Width(), h = source.Height();
    Bitmap k(h, w, PixelFormat::Device);
    if (w == 0 || h == 0) return k;
    // A band of source rows at a time: for each source column the band gives a short run of
    // consecutive result pixels, and the band's rows stay in cache while its columns are walked.
    constexpr int kBand = 32;
    std::vector<std::uint32_t> band;
    std::size_t ws = static_cast<std::size_t>(w);
    for (int y0 = 0; y0 < h; y0 += kBand) {
        int count = std::min(kBand, h - y0);
        DeviceRows(source, y0, count, band);
        for (int x = 0; x < w; ++x) {
            if constexpr (Left) {
                // K(y, W - 1 - x) := source(x, y)
                std::uint8_t* dst = k.ScanLine(w - 1 - x) + 4 * static_cast<std::size_t>(y0);
                for (int j = 0; j < count; ++j) Store32(dst + 4 * j, band[ws * j + x]);
            } else {
                // K(H - 1 - y, x) := source(x, y)
                std::uint8_t* dst = k.ScanLine(x) + 4 * static_cast<std::size_t>(h - y0 - count);
                for (int j = 0; j < count; ++j)
                    Store32(dst + 4 * (count - 1 - j), band[ws * j + x]);
            }
        }
        Report(progress, y0 + count, h);
    }
    return k;
}

} // namespace

Bitmap Light(const Bitmap& source, const Progress& progress) {
    return StepBytes<true>(source, progress);
}
Bitmap Dark(const Bitmap& source, const Progress& progress) {
    return StepBytes<false>(source, progress);
}

Bitmap Negative(const Bitmap& source, const Progress& progress) {
    return MapColors(source, {0xFFFFFF, 0xFFFFFF}, progress);
}
Bitmap RemoveRed(const Bitmap& source, const Progress& progress) {
    return MapColors(source, {0, 0xFFFF00}, progress);
}
Bitmap RemoveGreen(const Bitmap& source, const Progress& progress) {
    return MapColors(source, {0, 0xFF00FF}, progress);
}
Bitmap RemoveBlue(const Bitmap& source, const Progress& progress) {
    return MapColors(source, {0, 0x00FFFF}, progress);
}

void Noise(Bitmap& bitmap, std::int32_t count) {
    if (count < 0) return;
    auto w = static_cast<std::uint32_t>(bitmap.Width());
    auto h = static_cast<std::uint32_t>(bitmap.Height());
    for (std::int64_t i = 0; i <= count; ++i) {
        std::uint32_t b = Random(255);
        std::uint32_t g = Random(255);
        std::uint32_t r = Random(255);
        std::uint32_t y = Random(h);
        std::uint32_t x = Random(w);
        // With no rows or columns the draws are still made; the write falls outside.
        bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), RGB(r, g, b));
    }
}

Bitmap Blur(const Bitmap& source, const Progress& progress) {
    return Neighbours(
        source,
        [](int s, const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
           std::uint8_t* out, std::size_t n) {
            if (s == 3)
                BlurRow<3>(up, cur, down, out, n);
            else
                BlurRow<4>(up, cur, down, out, n);
        },
        progress);
}

Bitmap BlurMore(const Bitmap& source, const Progress& progress) {
    return Neighbours(
        source,
        [](int s, const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
           std::uint8_t* out, std::size_t n) {
            if (s == 3)
                BlurMoreRow<3>(up, cur, down, out, n);
            else
                BlurMoreRow<4>(up, cur, down, out, n);
        },
        progress);
}

Bitmap OldTV(const Bitmap& source, const Progress& progress) {
    // Byte offsets of red, green and blue within a pixel: blue, green, red order for the 24- and
    // 32-bit rows, red, green, blue for colours.
    PixelFormat f = source.Format();
    bool bgr = f == PixelFormat::Bit24 || f == PixelFormat::Bit32 || f == PixelFormat::Device;
    int ro = bgr ? 2 : 0, go = 1, bo = bgr ? 0 : 2;
    return Neighbours(
        source,
        [=](int s, const std::uint8_t*, const std::uint8_t* cur, const std::uint8_t*,
            std::uint8_t* out, std::size_t n) {
            for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(s)) {
                out[i + ro] = cur[i + ro];
                out[i + go] = cur[i + go + s];
                out[i + bo] = cur[i + bo - s];
            }
        },
        progress);
}

Bitmap HorizontalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                       const Progress& progress) {
    Bitmap k = source;
    int w = k.Width(), h = k.Height();
    if (w == 0 || h == 0) return k;
    std::uint32_t v = k.PixelValue(color);
    // One row of the line, copied whole bytes at a time; the pixels of a last partial byte are
    // set one by one so that the padding bits stay.
    Bitmap line(w, 1, k.Format());
    for (int x = 0; x < w; ++x) line.SetRawPixel(x, 0, v);
    std::size_t full = static_cast<std::size_t>(w) * k.BitsPerPixel() / 8;
    int firstPartial = static_cast<int>(full * 8 / k.BitsPerPixel());
    for (int p = 0; p < h; p += spacing + 1) {
        std::memcpy(k.ScanLine(p), line.ScanLine(0), full);
        for (int x = firstPartial; x < w; ++x) k.SetRawPixel(x, p, v);
        Report(progress, p + 1, h);
    }
    Report(progress, h, h);
    return k;
}

Bitmap VerticalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                     const Progress& progress) {
    Bitmap k = source;
    int w = k.Width(), h = k.Height();
    PixelFormat f = k.Format();
    std::uint32_t v = k.PixelValue(color);
    int step = spacing + 1;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = k.ScanLine(y);
        switch (f) {
        case PixelFormat::Bit24: {
            auto b0 = static_cast<std::uint8_t>(v), b1 = static_cast<std::uint8_t>(v >> 8),
                 b2 = static_cast<std::uint8_t>(v >> 16);
            for (int p = 0; p < w; p += step) {
                row[3 * p] = b0;
                row[3 * p + 1] = b1;
                row[3 * p + 2] = b2;
            }
            break;
        }
        case PixelFormat::Bit32:
        case PixelFormat::Device:
            for (int p = 0; p < w; p += step) Store32(row + 4 * p, v);
            break;
        default:
            for (int p = 0; p < w; p += step) k.SetRawPixel(p, y, v);
            break;
        }
        Report(progress, y + 1, h);
    }
    return k;
}

Bitmap FlipVertical(const Bitmap& source, const Progress& progress) {
    Bitmap k = source;
    ValueMap map(source, k, {});
    int h = k.Height();
    for (int y = 0; y < h; ++y) {
        map.Row(source.ScanLine(h - 1 - y), k.ScanLine(y), k.Width());
        Report(progress, y + 1, h);
    }
    return k;
}

Bitmap FlipHorizontal(const Bitmap& source, const Progress& progress) {
    Bitmap k = source;
    ValueMap map(source, k, {});
    int w = k.Width(), h = k.Height();
    PixelFormat f = k.Format();
    Bitmap reversed(w, 1, f);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = source.ScanLine(y);
        std::uint8_t* tmp = reversed.ScanLine(0);
        switch (f) {
        case PixelFormat::Bit24:
            for (int x = 0; x < w; ++x) std::memcpy(tmp + 3 * x, src + 3 * (w - 1 - x), 3);
            break;
        case PixelFormat::Bit32:
        case PixelFormat::Device:
            for (int x = 0; x < w; ++x) Store32(tmp + 4 * x, Load32(src + 4 * (w - 1 - x)));
            break;
        case PixelFormat::Bit15:
        case PixelFormat::Bit16:
            for (int x = 0; x < w; ++x) Store16(tmp + 2 * x, Load16(src + 2 * (w - 1 - x)));
            break;
        case PixelFormat::Bit8:
            for (int x = 0; x < w; ++x) tmp[x] = src[w - 1 - x];
            break;
        default:
            for (int x = 0; x < w; ++x) reversed.SetRawPixel(x, 0, source.RawPixel(w - 1 - x, y));
            break;
        }
        map.Row(tmp, k.ScanLine(y), w);
        Report(progress, y + 1, h);
    }
    return k;
}

Bitmap RotateLeft90(const Bitmap& source, const Progress& progress) {
    return Rotate<true>(source, progress);
}

Bitmap RotateRight90(const Bitmap& source, const Progress& progress) {
    return Rotate<false>(source, progress);
}

} // namespace rasto
