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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies row y into `keep`, when given, before the row is written: taken while the row is in the
// cache, the copy costs no second pass over the picture. The copy is not read again soon, so it
// goes to memory past the cache, without first reading the lines it overwrites.
inline void KeepRow(const Bitmap& k, Bitmap* keep, int y) {
    if (!keep || k.RowStride() == 0) return;
    const std::uint8_t* src = k.ScanLine(y);
    std::uint8_t* dst = keep->ScanLine(y);
    std::size_t n = k.RowStride();
#if defined(__SSE2__)
    std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(dst) % 16) % 16;
    if (n >= head + 64) {
        std::memcpy(dst, src, head);
        std::size_t i = head;
        for (; i + 16 <= n; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        std::memcpy(dst + i, src + i, n - i);
        _mm_sfence();
        return;
    }
#endif
    std::memcpy(dst, src, n);
}

void MapColors(Bitmap& k, ColorOp op, const Progress& progress, Bitmap* keep = nullptr) {
    ValueMap map(k, k, op);
    for (int y = 0; y < k.Height(); ++y) {
        KeepRow(k, keep, y);
        std::uint8_t* row = k.ScanLine(y);
        map.Row(row, row, k.Width());
        Report(progress, y + 1, k.Height());
    }
}

// A routine in place, on a copy of the source.
template <typename InPlace> Bitmap OnCopy(const Bitmap& source, InPlace inPlace) {
    Bitmap k = source;
    inPlace(k);
    return k;
}

template <bool Up> inline std::uint8_t StepByte(std::uint8_t b) {
    if constexpr (Up)
        return static_cast<std::uint8_t>(b + (b != 255));
    else
        return static_cast<std::uint8_t>(b - (b != 0));
}

// Light and Dark: every byte of the padded rows (Padding) or of the pixels only, one step towards
// the limit; in a last byte that pixels share with padding bits, those bits stay.
template <bool Up, bool Padding>
void StepBytes(Bitmap& k, const Progress& progress, Bitmap* keep = nullptr) {
    // The row length is measured between the starts of rows 0 and 1; a picture with no rows has
    // none to measure.
    if (k.Height() == 0) throw Error(kScanLineRangeText);
    const std::size_t bits = static_cast<std::size_t>(k.Width()) * k.BitsPerPixel();
    const std::size_t full = Padding ? k.RowStride() : bits / 8;
    const unsigned restBits = Padding ? 0 : static_cast<unsigned>(bits % 8);
    const auto restMask = static_cast<std::uint8_t>(0xFF00u >> restBits);
    for (int y = 0; y < k.Height(); ++y) {
        KeepRow(k, keep, y);
        std::uint8_t* row = k.ScanLine(y);
        for (std::size_t i = 0; i < full; ++i) row[i] = StepByte<Up>(row[i]);
        if (restBits)
            row[full] = static_cast<std::uint8_t>((StepByte<Up>(row[full]) & restMask) |
                                                  (row[full] & ~restMask));
        Report(progress, y + 1, k.Height());
    }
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
        if (IsBgr(FSource.Format()))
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
    // Whether the kernel must clear the fourth byte of each pixel itself: true for 32-bit and
    // device rows, which are computed in place and stored as they are.
    bool ClearsFourth() const { return FS == 4 && Direct(); }
    // `cleared`: the kernel already stored the fourth bytes as 0.
    void Commit(int y, bool cleared = false) {
        std::size_t w = static_cast<std::size_t>(FK.Width());
        if (Direct()) {
            if (FS == 4 && !cleared) {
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
    bool Direct() const { return IsBgr(FK.Format()); }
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

// The vector rows work on bytes, 16 or 32 at a time, without widening them. The sum s of the
// neighbours does not fit a byte, but two things that do pin its rounded average down:
//   - G, the byte average of pairs of pairs (each rounded up), lies 0 or 1 (Blur) and 0 to 2
//     (BlurMore) above q = floor(s / 4) or floor(s / 8);
//   - the byte sum is s mod 256, so it gives q's lowest bits, and with them which of those q is.
// Rounding a half to the even neighbour then adds one where the remainder and q's lowest bit call
// for it. Pixels are S bytes apart; `fourth` masks each 4-byte group. `ahead`, when given, is the
// row the window reads next, fetched into the cache while this row is computed.
#if defined(__SSE2__)
inline __m128i At(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <int S, bool More>
std::size_t NeighbourBytes(const std::uint8_t* up, const std::uint8_t* cur,
                           const std::uint8_t* down, std::uint8_t* out, std::size_t n,
                           std::uint32_t fourth, const std::uint8_t* ahead) {
    const __m128i mask = _mm_set1_epi32(static_cast<int>(fourth));
    const __m128i low = _mm_set1_epi8(More ? 7 : 3), one = _mm_set1_epi8(1);
    const __m128i spread = _mm_set1_epi8(More ? 3 : 1), half = _mm_set1_epi8(More ? 4 : 2);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        if (ahead && i % 64 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + i), _MM_HINT_T0);
        __m128i u = At(up + i), d = At(down + i), l = At(cur + i - S), r = At(cur + i + S);
        __m128i g = _mm_avg_epu8(_mm_avg_epu8(u, d), _mm_avg_epu8(l, r));
        __m128i sum = _mm_add_epi8(_mm_add_epi8(u, d), _mm_add_epi8(l, r));
        if constexpr (More) {
            __m128i ul = At(up + i - S), ur = At(up + i + S);
            __m128i dl = At(down + i - S), dr = At(down + i + S);
            g = _mm_avg_epu8(_mm_avg_epu8(_mm_avg_epu8(ul, dl), _mm_avg_epu8(ur, dr)), g);
            sum = _mm_add_epi8(_mm_add_epi8(_mm_add_epi8(ul, dl), _mm_add_epi8(ur, dr)), sum);
        }
        // s >> 2 or s >> 3 in each byte's low bits (the 16-bit shift moves other bits only into
        // the top of a byte).
        __m128i shifted = _mm_srli_epi16(sum, More ? 3 : 2);
        __m128i q = _mm_sub_epi8(g, _mm_and_si128(_mm_sub_epi8(g, shifted), spread));
        __m128i rest = _mm_add_epi8(_mm_and_si128(sum, low), _mm_and_si128(shifted, one));
        __m128i up1 = _mm_cmpgt_epi8(rest, half); // all ones: one more
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_and_si128(_mm_sub_epi8(q, up1), mask));
    }
    return i;
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define RASTO_AVX2_ROWS 1
#include <immintrin.h>

// The compiler would otherwise fold each load into both its average and its sum, loading every
// vector twice; the rows are bound by loads more than by arithmetic.
__attribute__((target("avx2"), always_inline)) inline __m256i At256(const std::uint8_t* p) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    asm("" : "+x"(v));
    return v;
}

// As NeighbourBytes, 32 bytes at a time.
template <int S, bool More>
__attribute__((target("avx2"))) std::size_t
NeighbourBytesAvx2(const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
                   std::uint8_t* out, std::size_t n, std::uint32_t fourth,
                   const std::uint8_t* ahead) {
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(fourth));
    const __m256i low = _mm256_set1_epi8(More ? 7 : 3), one = _mm256_set1_epi8(1);
    const __m256i spread = _mm256_set1_epi8(More ? 3 : 1), half = _mm256_set1_epi8(More ? 4 : 2);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        if (ahead && i % 64 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + i), _MM_HINT_T0);
        __m256i u = At256(up + i), d = At256(down + i), l = At256(cur + i - S),
                r = At256(cur + i + S);
        __m256i g = _mm256_avg_epu8(_mm256_avg_epu8(u, d), _mm256_avg_epu8(l, r));
        __m256i sum = _mm256_add_epi8(_mm256_add_epi8(u, d), _mm256_add_epi8(l, r));
        if constexpr (More) {
            __m256i ul = At256(up + i - S), ur = At256(up + i + S);
            __m256i dl = At256(down + i - S), dr = At256(down + i + S);
            g = _mm256_avg_epu8(_mm256_avg_epu8(_mm256_avg_epu8(ul, dl), _mm256_avg_epu8(ur, dr)),
                                g);
            sum = _mm256_add_epi8(_mm256_add_epi8(_mm256_add_epi8(ul, dl), _mm256_add_epi8(ur, dr)),
                                  sum);
        }
        __m256i shifted = _mm256_srli_epi16(sum, More ? 3 : 2);
        __m256i q = _mm256_sub_epi8(g, _mm256_and_si256(_mm256_sub_epi8(g, shifted), spread));
        __m256i rest = _mm256_add_epi8(_mm256_and_si256(sum, low), _mm256_and_si256(shifted, one));
        __m256i up1 = _mm256_cmpgt_epi8(rest, half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_and_si256(_mm256_sub_epi8(q, up1), mask));
    }
    return i;
}

// RASTO_NO_AVX2 in the environment keeps the SSE2 rows, so that tests cover them on any machine.
const bool kAvx2Rows = __builtin_cpu_supports("avx2") && !std::getenv("RASTO_NO_AVX2");
#endif

// Blur sums the four side neighbours, BlurMore all eight. `fourth`: the byte mask of one 4-byte
// pixel, all ones, or the fourth byte cleared.
template <int S, bool More>
void NeighbourRow(const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
                  std::uint8_t* out, std::size_t n, std::uint32_t fourth,
                  const std::uint8_t* ahead) {
    std::size_t i = 0;
#if defined(RASTO_AVX2_ROWS)
    if (kAvx2Rows)
        i = NeighbourBytesAvx2<S, More>(up, cur, down, out, n, fourth, ahead);
    else
#endif
#if defined(__SSE2__)
        i = NeighbourBytes<S, More>(up, cur, down, out, n, fourth, ahead);
#endif
    for (; i < n; ++i) {
        unsigned s = cur[i + S] + cur[i - S] + down[i] + up[i];
        if constexpr (More) s += down[i + S] + up[i - S] + down[i - S] + up[i + S];
        out[i] =
            (More ? Eighth(s) : Quarter(s)) & static_cast<std::uint8_t>(fourth >> (8 * (i % 4)));
    }
}

// In place: the window holds copies of rows y - 1 .. y + 1 before row y is written.
template <typename Kernel>
void Neighbours(Bitmap& k, Kernel kernel, const Progress& progress, Bitmap* keep) {
    int s = PixelBytesFor(k);
    RowWindow window(k, s);
    RowSink sink(k, s);
    std::size_t n = static_cast<std::size_t>(k.Width()) * s;
    const bool clear = sink.ClearsFourth();
    const std::uint32_t fourth = clear ? 0x00FFFFFFu : 0xFFFFFFFFu;
    // Rows the window copies as they are are fetched one row ahead, while a row is computed.
    const bool fetch = IsBgr(k.Format());
    for (int y = 0; y < k.Height(); ++y) {
        window.Advance(y);
        KeepRow(k, keep, y);
        std::uint8_t* out = sink.Target(y);
        const std::uint8_t* ahead = fetch && y + 2 < k.Height() ? k.ScanLine(y + 2) : nullptr;
        kernel(s, window.Up(), window.Cur(), window.Down(), out, n, fourth, ahead);
        sink.Commit(y, clear);
        Report(progress, y + 1, k.Height());
    }
}

// One row of Blur (More: BlurMore) as a kernel of Neighbours. 24-bit rows have no fourth byte to
// clear. A type of its own for each, so that each Neighbours loop has its row inlined.
template <bool More> struct BlurKernel {
    void operator()(int s, const std::uint8_t* up, const std::uint8_t* cur,
                    const std::uint8_t* down, std::uint8_t* out, std::size_t n,
                    std::uint32_t fourth, const std::uint8_t* ahead) const {
        if (s == 3)
            NeighbourRow<3, More>(up, cur, down, out, n, 0xFFFFFFFFu, ahead);
        else
            NeighbourRow<4, More>(up, cur, down, out, n, fourth, ahead);
    }
};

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

// Makes `k` a device-format bitmap of width x height, for its caller to write every pixel of (its
// bytes are not made zero first); its own buffer serves when it is one already. The old buffer
// goes before a new one is taken, so that the two are never held at once.
void MakeDevice(Bitmap& k, int width, int height) {
    if (k.Width() == width && k.Height() == height && k.Format() == PixelFormat::Device) return;
    k = Bitmap();
    k = Bitmap::Unfilled(width, height, PixelFormat::Device);
}

// Where source pixel (x, y) goes: (y, W - 1 - x) turning left, (H - 1 - y, x) turning right.
template <bool Left> struct Turn {
    std::uint8_t* Bits;
    std::size_t Stride;
    int W, H;
    std::uint8_t* At(int x, int y) const {
        if constexpr (Left)
            return Bits + Stride * static_cast<std::size_t>(W - 1 - x) + 4 * std::size_t(y);
        else
            return Bits + Stride * static_cast<std::size_t>(x) + 4 * std::size_t(H - 1 - y);
    }
};

#if defined(__SSE2__)
// Source pixels x .. x + 3 of rows y .. y + 3 (rows `stride` bytes apart from `src`, which points
// at (x, y)): a 4 x 4 transpose in registers, each source column stored as four consecutive
// result pixels with the fourth byte cleared. `Stream`: past the caches, for 16-byte aligned
// result rows.
template <bool Left, bool Stream>
inline void TurnBlock(const std::uint8_t* src, std::size_t stride, const Turn<Left>& to, int x,
                      int y) {
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride));
    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * stride));
    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * stride));
    __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                    _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
    for (int i = 0; i < 4; ++i) {
        __m128i v = _mm_and_si128(c[i], mask);
        std::uint8_t* at;
        if constexpr (Left) {
            at = to.At(x + i, y);
        } else {
            // Right: rows y .. y + 3 land right to left, ending at H - 1 - y.
            v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
            at = to.At(x + i, y + 3);
        }
        if constexpr (Stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(at), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }
}
#endif

// Source rows y0 .. y0 + count - 1 (at `rows`, `stride` bytes apart), source columns x0 .. x1 - 1.
template <bool Left, bool Stream>
void TurnTile(const std::uint8_t* rows, std::size_t stride, const Turn<Left>& to, int x0, int x1,
              int y0, int count) {
    auto from = [&](int x, int j) { return rows + stride * j + 4 * std::size_t(x); };
    auto one = [&](int x, int j) { Store32(to.At(x, y0 + j), Load32(from(x, j)) & 0xFFFFFFu); };
    int x = x0;
#if defined(__SSE2__)
    const int blockRows = count & ~3;
    for (; x + 4 <= x1; x += 4) {
        for (int j = 0; j < blockRows; j += 4)
            TurnBlock<Left, Stream>(from(x, j), stride, to, x, y0 + j);
        for (int j = blockRows; j < count; ++j)
            for (int i = 0; i < 4; ++i) one(x + i, j);
    }
#endif
    for (; x < x1; ++x)
        for (int j = 0; j < count; ++j) one(x, j);
}

// Tiles of many source rows and few columns (one cache line of each row): a tile's source lines
// stay in cache until all their pixels are used, and each result row gets a long run of
// consecutive bytes. A result far larger than the caches is written past them, so that its lines
// are not first read in; that needs the result rows 16-byte aligned.
template <bool Left> void Rotate(const Bitmap& source, Bitmap& k, const Progress& progress) {
    int w = source.Width(), h = source.Height();
    MakeDevice(k, h, w);
    if (w == 0 || h == 0) return;
    constexpr int kTileColumns = 16; // one cache line of device pixels
    const PixelFormat f = source.Format();
    const Turn<Left> to{k.Bits(), k.RowStride(), w, h};
    bool stream = false;
#if defined(__SSE2__)
    constexpr std::size_t kStreamBytes = std::size_t(8) << 20;
    stream = k.ByteSize() >= kStreamBytes && k.RowStride() % 16 == 0 &&
             reinterpret_cast<std::uintptr_t>(k.Bits()) % 16 == 0;
#endif
    // Device and 32-bit rows are read where they are, in tiles as tall as measured fastest (taller
    // where the result lines go through the caches); other formats are read a band of 64 rows at
    // a time as device values.
    const bool direct = f == PixelFormat::Device || f == PixelFormat::Bit32;
    const int tileRows = !direct ? 64 : stream ? 256 : 1024;
    std::vector<std::uint32_t> band;
    for (int y0 = 0; y0 < h; y0 += tileRows) {
        const int count = std::min(tileRows, h - y0);
        const std::uint8_t* rows;
        std::size_t stride;
        if (direct) {
            rows = source.ScanLine(y0);
            stride = source.RowStride();
        } else {
            DeviceRows(source, y0, count, band);
            rows = reinterpret_cast<const std::uint8_t*>(band.data());
            stride = 4 * static_cast<std::size_t>(w);
        }
        for (int x0 = 0; x0 < w; x0 += kTileColumns) {
            const int x1 = std::min(x0 + kTileColumns, w);
            if (stream)
                TurnTile<Left, true>(rows, stride, to, x0, x1, y0, count);
            else
                TurnTile<Left, false>(rows, stride, to, x0, x1, y0, count);
        }
        Report(progress, y0 + count, h);
    }
#if defined(__SSE2__)
    if (stream) _mm_sfence();
#endif
}

} // namespace

void LightInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    StepBytes<true, false>(picture, progress, keep);
}
void DarkInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    StepBytes<false, false>(picture, progress, keep);
}
Bitmap Light(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { StepBytes<true, true>(k, progress); });
}
Bitmap Dark(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { StepBytes<false, true>(k, progress); });
}

void NegativeInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    MapColors(picture, {0xFFFFFF, 0xFFFFFF}, progress, keep);
}
void RemoveRedInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    MapColors(picture, {0, 0xFFFF00}, progress, keep);
}
void RemoveGreenInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    MapColors(picture, {0, 0xFF00FF}, progress, keep);
}
void RemoveBlueInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    MapColors(picture, {0, 0x00FFFF}, progress, keep);
}
Bitmap Negative(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { NegativeInPlace(k, progress); });
}
Bitmap RemoveRed(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { RemoveRedInPlace(k, progress); });
}
Bitmap RemoveGreen(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { RemoveGreenInPlace(k, progress); });
}
Bitmap RemoveBlue(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { RemoveBlueInPlace(k, progress); });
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

void BlurInPlace(Bitmap& picture, BlurNeighbours neighbours, const Progress& progress,
                 Bitmap* keep) {
    if (neighbours == BlurNeighbours::Ring)
        Neighbours(picture, BlurKernel<true>{}, progress, keep);
    else
        Neighbours(picture, BlurKernel<false>{}, progress, keep);
}

void OldTVInPlace(Bitmap& picture, const Progress& progress, Bitmap* keep) {
    // Byte offsets of red, green and blue within a pixel: blue, green, red order for the 24- and
    // 32-bit rows, red, green, blue for colours.
    bool bgr = IsBgr(picture.Format());
    int ro = bgr ? 2 : 0, go = 1, bo = bgr ? 0 : 2;
    Neighbours(
        picture,
        [=](int s, const std::uint8_t*, const std::uint8_t* cur, const std::uint8_t*,
            std::uint8_t* out, std::size_t n, std::uint32_t, const std::uint8_t*) {
            if (s == 4) {
                // Whole pixels through masks; the fourth byte comes out 0, as it is stored.
                const std::uint32_t own = 0xFFu << (8 * ro), right = 0xFFu << (8 * go),
                                    left = 0xFFu << (8 * bo);
                for (std::size_t i = 0; i < n; i += 4)
                    Store32(out + i, (Load32(cur + i) & own) | (Load32(cur + i + 4) & right) |
                                         (Load32(cur + i - 4) & left));
                return;
            }
            for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(s)) {
                out[i + ro] = cur[i + ro];
                out[i + go] = cur[i + go + s];
                out[i + bo] = cur[i + bo - s];
            }
        },
        progress, keep);
}

Bitmap Blur(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { BlurInPlace(k, BlurNeighbours::Edge, progress); });
}
Bitmap BlurMore(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { BlurInPlace(k, BlurNeighbours::Ring, progress); });
}
Bitmap OldTV(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { OldTVInPlace(k, progress); });
}

void HorizontalLinesInPlace(Bitmap& k, std::uint8_t spacing, TColor color,
                            const Progress& progress) {
    int w = k.Width(), h = k.Height();
    if (w == 0 || h == 0) return;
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
}

void VerticalLinesInPlace(Bitmap& k, std::uint8_t spacing, TColor color, const Progress& progress,
                          Bitmap* keep) {
    int w = k.Width(), h = k.Height();
    PixelFormat f = k.Format();
    std::uint32_t v = k.PixelValue(color);
    int step = spacing + 1;
    for (int y = 0; y < h; ++y) {
        KeepRow(k, keep, y);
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
}

Bitmap HorizontalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                       const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { HorizontalLinesInPlace(k, spacing, color, progress); });
}
Bitmap VerticalLines(const Bitmap& source, std::uint8_t spacing, TColor color,
                     const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { VerticalLinesInPlace(k, spacing, color, progress); });
}

void FlipVerticalInPlace(Bitmap& k, const Progress& progress, Bitmap* keep) {
    // Rows y and H - 1 - y change places through one spare row; each is mapped to the nearest
    // colours as it is written, as a copy through colour writes would store it.
    ValueMap map(k, k, {});
    int h = k.Height();
    std::vector<std::uint8_t> spare(k.RowStride());
    for (int y = 0; y < h / 2; ++y) {
        KeepRow(k, keep, y);
        KeepRow(k, keep, h - 1 - y);
        std::uint8_t* top = k.ScanLine(y);
        std::uint8_t* bottom = k.ScanLine(h - 1 - y);
        if (!spare.empty()) std::memcpy(spare.data(), top, spare.size());
        map.Row(bottom, top, k.Width());
        map.Row(spare.data(), bottom, k.Width());
        Report(progress, y + 1, h);
    }
    if (h % 2) {
        KeepRow(k, keep, h / 2);
        std::uint8_t* middle = k.ScanLine(h / 2);
        map.Row(middle, middle, k.Width());
    }
    Report(progress, h, h);
}

void FlipHorizontalInPlace(Bitmap& k, const Progress& progress, Bitmap* keep) {
    ValueMap map(k, k, {});
    int w = k.Width(), h = k.Height();
    PixelFormat f = k.Format();
    Bitmap reversed(w, 1, f);
    for (int y = 0; y < h; ++y) {
        KeepRow(k, keep, y);
        const std::uint8_t* src = k.ScanLine(y);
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
            for (int x = 0; x < w; ++x) reversed.SetRawPixel(x, 0, k.RawPixel(w - 1 - x, y));
            break;
        }
        map.Row(tmp, k.ScanLine(y), w);
        Report(progress, y + 1, h);
    }
}

Bitmap FlipVertical(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { FlipVerticalInPlace(k, progress); });
}
Bitmap FlipHorizontal(const Bitmap& source, const Progress& progress) {
    return OnCopy(source, [&](Bitmap& k) { FlipHorizontalInPlace(k, progress); });
}

void RotateLeft90Into(const Bitmap& source, Bitmap& into, const Progress& progress) {
    Rotate<true>(source, into, progress);
}
void RotateRight90Into(const Bitmap& source, Bitmap& into, const Progress& progress) {
    Rotate<false>(source, into, progress);
}
Bitmap RotateLeft90(const Bitmap& source, const Progress& progress) {
    Bitmap k;
    RotateLeft90Into(source, k, progress);
    return k;
}
Bitmap RotateRight90(const Bitmap& source, const Progress& progress) {
    Bitmap k;
    RotateRight90Into(source, k, progress);
    return k;
}

} // namespace rasto
