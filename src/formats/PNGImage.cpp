#include "PNGImage.h"

#include "raster/Error.h"
#include "raster/PixelFormat.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rasto {

namespace {

struct FreeContext {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, FreeContext>;

Context NewContext(int flags) {
    Context ctx(spng_ctx_new(flags));
    if (!ctx) throw Error(kOutOfMemoryText);
    return ctx;
}

[[noreturn]] void ThrowPngError(int code) {
    throw Error("PNG error #" + std::to_string(code));
}

// What reaches libspng of the chunks after the header: those a picture needs. Ancillary ones
// (a lower-case first letter) are passed over, but for tRNS; critical ones all reach it, so an
// unknown one fails there.
bool Passed(const std::uint8_t type[4]) {
    return (type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0;
}

// libspng's input: the file's bytes in order through a window, less the chunks passed over. Each
// read hands over all the bytes asked for or, where the file ends first, tells libspng so. An
// exception of the source is kept for after libspng has returned.
class PngInput {
public:
    PngInput(const ByteSource& source, std::size_t windowBytes) : FWindow(source, windowBytes) {}

    static int Read(spng_ctx*, void* user, void* dest, std::size_t length) {
        auto* input = static_cast<PngInput*>(user);
        try {
            return input->Take(static_cast<std::uint8_t*>(dest), length) ? 0 : SPNG_IO_EOF;
        } catch (...) {
            input->FFailure = std::current_exception();
            return SPNG_IO_ERROR;
        }
    }

    // Whether the file ended before libspng had all it asked for.
    bool Ended() const { return FEnded; }
    // A failure of libspng: the source's own exception, or Error("PNG error #code").
    [[noreturn]] void Fail(int code) const {
        if (FFailure) std::rethrow_exception(FFailure);
        ThrowPngError(code);
    }

private:
    SourceWindow FWindow;
    std::uint64_t FAt = 0;
    std::uint64_t FLeft = 8; // of the chunk being handed over (the signature first)
    bool FHeaderChunk = true;
    bool FEnded = false;
    std::exception_ptr FFailure;

    bool Take(std::uint8_t* out, std::size_t n) {
        while (n > 0) {
            if (FLeft == 0 && !NextChunk()) return End();
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, FLeft));
            const std::size_t got = FWindow.Read(static_cast<std::size_t>(FAt), out, k);
            FAt += got;
            FLeft -= got;
            out += got;
            n -= got;
            if (got < k) return End();
        }
        return true;
    }

    // At a chunk's start: passes over the chunks libspng is not given and makes the next one
    // the chunk handed over; false where the file ends inside a chunk's length and type.
    bool NextChunk() {
        for (;;) {
            std::uint8_t head[8];
            if (FWindow.Read(static_cast<std::size_t>(FAt), head, 8) < 8) return false;
            const std::uint64_t length = (std::uint64_t(head[0]) << 24) | (head[1] << 16) |
                                         (head[2] << 8) | std::uint64_t(head[3]);
            const std::uint64_t whole = 12 + length; // length, type, data, CRC
            // The first chunk (IHDR) and lengths libspng refuses always go to it.
            if (FHeaderChunk || length > 0x7FFFFFFF || Passed(head + 4)) {
                FHeaderChunk = false;
                FLeft = whole;
                return true;
            }
            FAt += whole;
        }
    }

    bool End() {
        FEnded = true;
        return false;
    }
};

// Where the pixels of each Adam7 pass stand in their rows.
constexpr int kPassX0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassDx[7] = {8, 8, 4, 4, 2, 2, 1};

std::uint8_t Over(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>(Scale255(c, a) + (255 - a));
}

// Pixel x of a row of RGBA samples (8 bits, or 16 in the host's order) over white into a device
// row.
template <class Sample> void PixelOverWhite(const std::uint8_t* rgba, int x, std::uint8_t* out) {
    Sample s[4];
    std::memcpy(s, rgba + static_cast<std::size_t>(x) * sizeof s, sizeof s);
    unsigned v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = sizeof(Sample) == 2 ? (unsigned(s[i]) + 128) / 257 : unsigned(s[i]);
    std::uint8_t* px = out + static_cast<std::size_t>(x) * 4;
    if (v[3] == 255) {
        px[0] = static_cast<std::uint8_t>(v[2]);
        px[1] = static_cast<std::uint8_t>(v[1]);
        px[2] = static_cast<std::uint8_t>(v[0]);
    } else {
        px[0] = Over(v[2], v[3]);
        px[1] = Over(v[1], v[3]);
        px[2] = Over(v[0], v[3]);
    }
    px[3] = 0;
}

// A whole row of 8-bit samples: four pixels a step where all four are opaque or all clear (a
// photograph, the empty parts of a drawing), each on its own where they are not.
void RowOverWhite8(const std::uint8_t* rgba, int width, std::uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i low = _mm_set1_epi32(0x000000FF);
    const __m128i white = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(rgba + static_cast<std::size_t>(x) * 4));
        const __m128i a = _mm_and_si128(v, alpha);
        auto* at = reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) {
            // Red, green, blue, alpha in memory to blue, green, red, 0.
            _mm_storeu_si128(at,
                             _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16),
                                                       _mm_and_si128(v, green)),
                                          _mm_and_si128(_mm_srli_epi32(v, 16), low)));
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(at, white);
        } else {
            for (int i = 0; i < 4; ++i) PixelOverWhite<std::uint8_t>(rgba, x + i, out);
        }
    }
#endif
    for (; x < width; ++x) PixelOverWhite<std::uint8_t>(rgba, x, out);
}

// The pixels x0, x0 + dx, ... of a row over white into a device row.
template <class Sample>
void RowOverWhite(const std::uint8_t* rgba, int width, int x0, int dx, std::uint8_t* out) {
    if constexpr (sizeof(Sample) == 1)
        if (x0 == 0 && dx == 1) return RowOverWhite8(rgba, width, out);
    for (int x = x0; x < width; x += dx) PixelOverWhite<Sample>(rgba, x, out);
}

// The image data into a device picture of the file's size, row after row (or pass after pass)
// as libspng gives them; rows never reached keep what the picture had. How many rows libspng
// gave whole.
int DecodeRows(spng_ctx* ctx, PngInput& input, const spng_ihdr& ihdr, Bitmap& target) {
    const bool wide = ihdr.bit_depth == 16;
    const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    int rows = 0;
    int e = spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (e == SPNG_IO_EOF && input.Ended()) return rows;
    if (e) input.Fail(e);
    const int width = target.Width();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * (wide ? 8 : 4));
    const bool interlaced = ihdr.interlace_method == SPNG_INTERLACE_ADAM7;
    for (;;) {
        spng_row_info info{};
        e = spng_get_row_info(ctx, &info);
        if (e) input.Fail(e);
        e = spng_decode_row(ctx, row.data(), row.size());
        if (e == SPNG_IO_EOF && input.Ended()) return rows;
        if (e != 0 && e != SPNG_EOI) input.Fail(e);
        const int x0 = interlaced ? kPassX0[info.pass] : 0;
        const int dx = interlaced ? kPassDx[info.pass] : 1;
        std::uint8_t* out = target.ScanLine(static_cast<int>(info.row_num));
        if (wide)
            RowOverWhite<std::uint16_t>(row.data(), width, x0, dx, out);
        else
            RowOverWhite<std::uint8_t>(row.data(), width, x0, dx, out);
        ++rows;
        if (e == SPNG_EOI) break;
    }
    // The chunks after the image data: the CRC of the last data chunk is checked there.
    e = spng_decode_chunks(ctx);
    if (e && !(e == SPNG_IO_EOF && input.Ended())) input.Fail(e);
    return rows;
}

// libspng's output: each piece handed to the sink; the sink's exception kept for after libspng
// has returned.
struct PngOutput {
    ByteSink& Sink;
    std::exception_ptr Failure;

    static int Write(spng_ctx*, void* user, void* src, std::size_t length) {
        auto* output = static_cast<PngOutput*>(user);
        try {
            output->Sink.Write(static_cast<const std::uint8_t*>(src), length);
            return 0;
        } catch (...) {
            output->Failure = std::current_exception();
            return SPNG_IO_ERROR;
        }
    }

    void Check(int e) const {
        if (Failure) std::rethrow_exception(Failure);
        if (e && e != SPNG_EOI) ThrowPngError(e);
    }
};

// Row y of a picture that is not indexed as red, green, blue bytes.
void RgbRow(const Bitmap& picture, int y, std::vector<TColor>& colors, std::uint8_t* out) {
    const int width = picture.Width();
    if (IsBgr(picture.Format())) {
        const std::uint8_t* in = picture.ScanLine(y);
        const int step = picture.BitsPerPixel() / 8;
        for (int x = 0; x < width; ++x, in += step, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return;
    }
    picture.ReadRow(y, colors.data());
    for (int x = 0; x < width; ++x, out += 3) {
        out[0] = static_cast<std::uint8_t>(GetRValue(colors[static_cast<std::size_t>(x)]));
        out[1] = static_cast<std::uint8_t>(GetGValue(colors[static_cast<std::size_t>(x)]));
        out[2] = static_cast<std::uint8_t>(GetBValue(colors[static_cast<std::size_t>(x)]));
    }
}

} // namespace

Bitmap DecodePng(const ByteSource& source, const DisplayFacts& display) {
    PngInput input(source, display.WindowBytes);
    const Context ctx = NewContext(0);
    // Within the limits: libspng's rows are then at most a side long. The chunks that reach it
    // are small (PLTE, tRNS); the image data are streamed, whatever their chunks' size.
    const PictureLimits& limits = display.Limits;
    const auto side = static_cast<std::uint32_t>(limits.MaxSide);
    spng_set_image_limits(ctx.get(), side, side);
    spng_set_chunk_limits(ctx.get(), 64 * 1024, 64 * 1024);
    spng_set_png_stream(ctx.get(), PngInput::Read, &input);
    spng_ihdr ihdr{};
    if (const int e = spng_get_ihdr(ctx.get(), &ihdr)) {
        if (e == SPNG_EUSER_WIDTH || e == SPNG_EUSER_HEIGHT) throw Error(kTooLargeText);
        input.Fail(e);
    }
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
    if (!limits.Fits(width, height, BitsPerPixel(PixelFormat::Device))) throw Error(kTooLargeText);
    // A file that is not interlaced sets its rows from the top, so only those that one ending
    // early did not reach are painted white; the passes of an interlaced one go over white.
    const bool interlaced = ihdr.interlace_method == SPNG_INTERLACE_ADAM7;
    return DrawOverWhite(
        width, height,
        [&](Bitmap& target) {
            const int rows = DecodeRows(ctx.get(), input, ihdr, target);
            if (interlaced || rows >= height) return;
            const std::uint32_t white = target.PixelValue(clWhite);
            for (int y = rows; y < height; ++y) {
                std::uint8_t* out = target.ScanLine(y);
                for (int x = 0; x < width; ++x) std::memcpy(out + 4 * x, &white, 4);
            }
        },
        interlaced ? Covers::Part : Covers::EveryByte, limits);
}

void EncodePng(const Bitmap& picture, ByteSink& out) {
    EncodePng(picture, out, PngEffort::File);
}

void EncodePng(const Bitmap& picture, ByteSink& out, PngEffort effort) {
    if (picture.Empty()) throw Error(kPngEmptyText);
    const Context ctx = NewContext(SPNG_CTX_ENCODER);
    PngOutput output{out, {}};
    spng_set_png_stream(ctx.get(), PngOutput::Write, &output);
    const bool indexed = IsIndexed(picture.Format());
    const int bits = picture.BitsPerPixel();
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.Width());
    ihdr.height = static_cast<std::uint32_t>(picture.Height());
    ihdr.bit_depth = static_cast<std::uint8_t>(indexed ? bits : 8);
    ihdr.color_type = indexed ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR;
    output.Check(spng_set_ihdr(ctx.get(), &ihdr));
    if (indexed) {
        spng_plte plte{};
        plte.n_entries = 1u << bits;
        const Palette& palette = picture.GetPalette();
        for (std::size_t i = 0; i < palette.size() && i < plte.n_entries; ++i) {
            plte.entries[i].red = static_cast<std::uint8_t>(GetRValue(palette[i]));
            plte.entries[i].green = static_cast<std::uint8_t>(GetGValue(palette[i]));
            plte.entries[i].blue = static_cast<std::uint8_t>(GetBValue(palette[i]));
        }
        output.Check(spng_set_plte(ctx.get(), &plte));
    }
    const bool fast = effort == PngEffort::Fast;
    output.Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, fast ? 1 : 6));
    // Choosing a row's filter costs more than level 1's compression of a smooth picture.
    if (fast && !indexed)
        output.Check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB));
    output.Check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                                   SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture.Width()) * ihdr.bit_depth * (indexed ? 1 : 3) + 7) / 8;
    std::vector<std::uint8_t> rgb(indexed ? 0 : rowBytes);
    std::vector<TColor> colors(
        indexed || IsBgr(picture.Format()) ? 0 : static_cast<std::size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        if (!indexed) {
            RgbRow(picture, y, colors, rgb.data());
            row = rgb.data();
        }
        output.Check(spng_encode_row(ctx.get(), row, rowBytes));
    }
}

} // namespace rasto
