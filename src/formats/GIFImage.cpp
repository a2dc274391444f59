#include "GIFImage.h"

#include "raster/ByteReader.h"
#include "raster/Error.h"
#include "raster/PixelAccess.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace rasto {

namespace {

constexpr const char* kUnknownBlockText = "Unknown GIF block type";
constexpr const char* kExceedsScreenText = "Image exceeds Logical Screen size";
constexpr const char* kInvalidTrailerText = "Invalid Image trailer";
constexpr const char* kBitBufferUnderrunText = "Decoder bit buffer under-run";
constexpr const char* kWidthTooSmallText = "Image width too small for contained frames";
constexpr const char* kHeightTooSmallText = "Image height too small for contained frames";

constexpr std::uint8_t kExtensionIntroducer = 0x21; // "!"
constexpr std::uint8_t kImageSeparator = 0x2C;      // ","
constexpr std::uint8_t kTrailer = 0x3B;             // ";"
constexpr std::uint8_t kTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

constexpr unsigned kMaxCodes = 4096; // 12-bit codes
constexpr std::size_t kKeptExtensions = 16;

// The four passes of an interlaced frame: rows start, start + step, ... of each pass in turn.
constexpr unsigned kPassStart[4] = {0, 4, 2, 1};
constexpr unsigned kPassStep[4] = {8, 8, 4, 2};

using Warn = std::function<void(const char*)>;

bool IsSignature(std::span<const std::uint8_t> s) {
    auto up = [](std::uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    return up(s[0]) == 'G' && up(s[1]) == 'I' && up(s[2]) == 'F';
}

// The smallest n from 1 to 8 with 2^n >= count.
int BitsFor(int count) {
    int bits = 1;
    while (bits < 8 && (1 << bits) < count) ++bits;
    return bits;
}

class GifReader {
public:
    GifReader(std::span<const std::uint8_t> bytes, const Warn& warn)
        : R(bytes, kGifPrematureEndText), FBytes(bytes), FWarn(warn) {}

    ByteReader R;

    bool AtEnd() const { return R.AtEnd(); }
    std::uint8_t Peek() const { return FBytes[R.Pos()]; }
    void Warning(const char* text) const {
        if (FWarn) FWarn(text);
    }

    TGIFColorMap ColorMap(std::uint8_t packed) {
        TGIFColorMap map;
        map.Count = 2 << (packed & 7);
        R.Read(map.Data.data(), static_cast<std::size_t>(map.Count) * 3);
        return map;
    }

    // Data sub-blocks up to the zero-length terminator, their bytes appended to out when given.
    // Data that ends early is a warning: what was there is kept. Returns false in that case.
    bool SubBlocks(std::vector<std::uint8_t>* out) {
        for (;;) {
            if (AtEnd()) {
                Warning(kGifPrematureEndText);
                return false;
            }
            std::size_t n = R.U8();
            if (n == 0) return true;
            std::size_t have = std::min(n, R.Left());
            auto s = R.Take(have);
            if (out) out->insert(out->end(), s.begin(), s.end());
            if (have < n) {
                Warning(kGifPrematureEndText);
                return false;
            }
        }
    }

private:
    std::span<const std::uint8_t> FBytes;
    const Warn& FWarn;
};

// LZW decoding (variable-length codes from minimum code size + 1 up to 12 bits, least significant
// bit first; clear and end codes; a full table stays as it is until the next clear code). The
// code loop is shared; what a code's string is and where its indices go is the sink's business:
//   First(code)        a root code right after a clear code
//   Known(code, next)  a code in the table; entry `next` (below 4096) becomes prev's string + the
//                      code's first index
//   Unknown(next)      the code being defined (prev's string + prev's first index)
//   Done()             no more pixels wanted
// Corrupt data throws "Circular decoder table entry"; data that runs out is a warning.
template <class Sink>
void DecodeCodes(std::span<const std::uint8_t> data, int minCodeSize, Sink& sink,
                 const GifReader& in) {
    if (minCodeSize < 1 || minCodeSize > 8) throw Error(kGifCircularText);
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    unsigned width = static_cast<unsigned>(minCodeSize) + 1;
    unsigned next = clear + 2;
    bool afterClear = true;
    std::uint64_t acc = 0;
    unsigned bits = 0;
    std::size_t pos = 0;
    const std::uint8_t* src = data.data();
    const std::size_t size = data.size();
    while (!sink.Done()) {
        if (bits < width) {
            if (size - pos >= 8) {
                // Eight bytes at once: the bytes past the whole ones taken are read again, in
                // the same place, by the next refill.
                std::uint64_t v;
                std::memcpy(&v, src + pos, 8);
                acc |= v << bits;
                pos += (63 - bits) >> 3;
                bits |= 56;
            }
            while (bits <= 56 && pos < size) {
                acc |= static_cast<std::uint64_t>(src[pos++]) << bits;
                bits += 8;
            }
            if (bits < width) {
                in.Warning(kBitBufferUnderrunText);
                return;
            }
        }
        const unsigned code = static_cast<unsigned>(acc) & ((1u << width) - 1);
        acc >>= width;
        bits -= width;
        if (code == clear) {
            width = static_cast<unsigned>(minCodeSize) + 1;
            next = clear + 2;
            afterClear = true;
            continue;
        }
        if (code == end) return;
        if (afterClear) {
            if (code > clear) throw Error(kGifCircularText);
            sink.First(code);
            afterClear = false;
            continue;
        }
        if (code < next) {
            sink.Known(code, next);
        } else if (code == next && next < kMaxCodes) {
            sink.Unknown(next);
        } else {
            throw Error(kGifCircularText);
        }
        if (next < kMaxCodes && ++next >= (1u << width) && width < 12) ++width;
    }
}

// Frames that lie wholly on the screen: the indices go to one contiguous buffer in the order
// decoded, and each table entry is where its string already stands in that buffer (a string is
// an earlier string plus one index), so a code's string is one copy from earlier output. Behind
// the frame's indices the buffer holds the root codes' own indices, so that a root is a copy like
// any other code. Copies go in 16-byte steps and may run up to 15 bytes past a string; the
// buffer has that slack and Finish() puts the fill value back behind the last index.
class LinearSink {
public:
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kSlack = kStep;

    // Where each code's string stands in the buffer, and its length.
    struct Table {
        std::uint32_t Off[kMaxCodes];
        std::uint16_t Len[kMaxCodes];
    };

    // The buffer's size for a frame of n pixels and a clear code.
    static std::size_t BufferSize(std::size_t n, unsigned clear) {
        return n + kSlack + clear + kSlack;
    }

    // out holds BufferSize(n, clear) bytes; the frame's indices go to its first n.
    LinearSink(std::uint8_t* out, unsigned clear, std::size_t n, Table& table)
        : FOut(out), FN(n), FOff(table.Off), FLen(table.Len) {
        for (unsigned i = 0; i < clear; ++i) {
            out[n + kSlack + i] = static_cast<std::uint8_t>(i);
            FOff[i] = static_cast<std::uint32_t>(n + kSlack + i);
            FLen[i] = 1;
        }
    }

    bool Done() const { return FPos >= FN; }
    void First(unsigned code) { Put(FOff[code], FLen[code]); }
    void Known(unsigned code, unsigned next) {
        if (next < kMaxCodes) Define(next);
        Put(FOff[code], FLen[code]);
    }
    void Unknown(unsigned next) {
        Define(next);
        const std::size_t from = FOff[next];
        const std::uint8_t firstIndex = FOut[from];
        // The string is prev's string, which ends right here, and prev's first index.
        Put(from, FLen[next] - 1u);
        if (FPos < FN) {
            FOut[FPos++] = firstIndex;
            ++FPrevLen;
        }
    }
    // No copy wrote further than one step past the last index.
    void Finish(std::uint8_t fill) { std::memset(FOut + FPos, fill, std::min(kStep, FN - FPos)); }

private:
    std::uint8_t* const FOut;
    const std::size_t FN;
    std::uint32_t* const FOff;
    std::uint16_t* const FLen;
    std::size_t FPos = 0; // the next index's place
    std::size_t FPrevPos = 0;
    unsigned FPrevLen = 0;

    void Define(unsigned code) {
        FOff[code] = static_cast<std::uint32_t>(FPrevPos);
        FLen[code] = static_cast<std::uint16_t>(FPrevLen + 1);
    }

    void Put(std::size_t from, unsigned len) {
        FPrevPos = FPos;
        FPrevLen = len;
        if (len > FN - FPos) len = static_cast<unsigned>(FN - FPos); // the frame is full
        std::uint8_t* dst = FOut + FPos;
        const std::uint8_t* src = FOut + from;
        // A string stands wholly before FPos (or in the roots): every index copied was written
        // before this copy began, so a step read into registers at a time is right even where
        // source and target meet.
        unsigned i = 0;
        do {
            std::uint64_t v[2];
            std::memcpy(v, src + i, kStep);
            std::memcpy(dst + i, v, kStep);
            i += kStep;
        } while (i < len);
        FPos += len;
    }
};

// Frames that reach past the screen, of any claimed size: strings kept as prefix chains, the
// indices laid out in the frame's row order and stored only where a row and column lie inside
// the kept rectangle; the rest is counted past without being expanded.
class ClippedSink {
public:
    ClippedSink(TGIFSubImage& frame, unsigned clear)
        : FW(static_cast<unsigned>(frame.Width)), FH(static_cast<unsigned>(frame.Height)),
          FInterlaced(frame.Interlaced()), FX1(static_cast<unsigned>(frame.PixelWidth)),
          FY1(static_cast<unsigned>(frame.PixelHeight)),
          FStride(static_cast<std::size_t>(frame.PixelWidth)), FPixels(frame.Pixels.data()) {
        for (unsigned i = 0; i < clear; ++i) {
            FSuffix[i] = FFirst[i] = static_cast<std::uint8_t>(i);
            FLength[i] = 1;
        }
        FDone = FW == 0 || FH == 0;
        UpdateRow();
    }

    bool Done() const { return FDone; }
    void First(unsigned code) {
        Emit(code);
        FPrev = code;
    }
    void Known(unsigned code, unsigned next) {
        if (next < kMaxCodes) Define(next, FFirst[code]);
        First(code);
    }
    void Unknown(unsigned next) {
        Define(next, FFirst[FPrev]);
        First(next);
    }

private:
    std::uint16_t FPrefix[kMaxCodes];
    std::uint8_t FSuffix[kMaxCodes];
    std::uint8_t FFirst[kMaxCodes];
    std::uint16_t FLength[kMaxCodes];
    std::uint8_t FStack[kMaxCodes];

    const unsigned FW, FH;
    const bool FInterlaced;
    const unsigned FX1, FY1; // the stored columns and rows are 0 .. FX1 - 1, 0 .. FY1 - 1
    const std::size_t FStride;
    std::uint8_t* const FPixels;

    unsigned FPrev = 0;
    unsigned FX = 0, FRow = 0, FPass = 0;
    bool FDone = false;
    bool FRowStored = false;
    std::uint8_t* FRowBase = nullptr; // the stored current row

    void Define(unsigned code, std::uint8_t last) {
        FPrefix[code] = static_cast<std::uint16_t>(FPrev);
        FSuffix[code] = last;
        FFirst[code] = FFirst[FPrev];
        FLength[code] = static_cast<std::uint16_t>(FLength[FPrev] + 1);
    }

    void UpdateRow() {
        FRowStored = !FDone && FRow < FY1 && FX1 > 0;
        FRowBase = FRowStored ? FPixels + FRow * FStride : nullptr;
    }

    void NextRow() {
        FX = 0;
        if (!FInterlaced) {
            if (++FRow >= FH) FDone = true;
        } else {
            FRow += kPassStep[FPass];
            while (FRow >= FH) {
                if (++FPass == 4) {
                    FDone = true;
                    break;
                }
                FRow = kPassStart[FPass];
            }
        }
        UpdateRow();
    }

    // The string of a code, first index at FStack[0].
    void Expand(unsigned code, unsigned len) {
        for (unsigned i = len; i > 0; --i) {
            FStack[i - 1] = FSuffix[code];
            code = FPrefix[code];
        }
    }

    // Stores src, the indices of columns FX .. FX + n - 1 of the current row, where stored.
    void StoreRun(const std::uint8_t* src, unsigned n) {
        if (FX < FX1) std::memcpy(FRowBase + FX, src, std::min(FX + n, FX1) - FX);
    }

    void Emit(unsigned code) {
        const unsigned len = FLength[code];
        bool expanded = false;
        unsigned off = 0;
        while (off < len && !FDone) {
            unsigned n = std::min(FW - FX, len - off);
            if (FRowStored) {
                if (!expanded) Expand(code, len);
                expanded = true;
                StoreRun(FStack + off, n);
            }
            FX += n;
            off += n;
            if (FX == FW) NextRow();
        }
    }
};

// Rows of an interlaced frame in the order they are stored: the four passes.
std::vector<unsigned> InterlacedRowOrder(unsigned h) {
    std::vector<unsigned> order;
    order.reserve(h);
    for (int pass = 0; pass < 4; ++pass)
        for (unsigned r = kPassStart[pass]; r < h; r += kPassStep[pass]) order.push_back(r);
    return order;
}

// Decodes the first frame's data into frame.Pixels, PixelWidth x PixelHeight indices; those
// that the data does not reach keep the fill value.
void DecodeFrame(std::span<const std::uint8_t> data, int minCodeSize, std::uint8_t fill,
                 TGIFSubImage& frame, const GifReader& in) {
    const std::size_t n = static_cast<std::size_t>(frame.PixelWidth) * frame.PixelHeight;
    if (n == 0) return;
    const unsigned clear = minCodeSize >= 1 && minCodeSize <= 8 ? 1u << minCodeSize : 0;
    if (frame.PixelWidth != frame.Width || frame.PixelHeight != frame.Height) {
        frame.Pixels.assign(n, fill);
        auto sink = std::make_unique<ClippedSink>(frame, clear);
        DecodeCodes(data, minCodeSize, *sink, in);
        return;
    }
    std::vector<std::uint8_t> out(LinearSink::BufferSize(n, clear), fill);
    auto table = std::make_unique<LinearSink::Table>();
    LinearSink sink(out.data(), clear, n, *table);
    DecodeCodes(data, minCodeSize, sink, in);
    sink.Finish(fill);
    out.resize(n);
    if (!frame.Interlaced()) {
        frame.Pixels = std::move(out);
        return;
    }
    frame.Pixels.resize(n);
    const std::size_t w = static_cast<std::size_t>(frame.Width);
    const auto order = InterlacedRowOrder(static_cast<unsigned>(frame.Height));
    for (std::size_t i = 0; i < order.size(); ++i)
        std::memcpy(frame.Pixels.data() + order[i] * w, out.data() + i * w, w);
}

// LZW encoding: codes from minimum code size + 1 up to 12 bits, a clear code first and again
// whenever the next free code would pass 4094, the end code last. Strings are found in an
// open-addressed hash of (prefix code, index) pairs; a restart bumps the generation stamped on
// each slot instead of wiping the table.
class TLZWEncoder {
public:
    // A new code stream: indices must be below count (else "Color not in color table").
    void Start(int count, int minCodeSize) {
        FClear = 1u << minCodeSize;
        FMinWidth = static_cast<unsigned>(minCodeSize) + 1;
        FOut.clear();
        Restart();
        Put(FClear);
        for (int i = 0; i < 256; ++i) FValid[i] = i < count;
        FHavePrefix = false;
        FCodesSinceClear = 0;
    }

    // The next n indices of the frame, in order.
    void Add(const std::uint8_t* pixels, std::size_t n) {
        std::size_t i = 0;
        if (!FHavePrefix && n > 0) {
            if (!FValid[pixels[0]]) throw Error(kGifColorNotInTableText);
            FPrefix = pixels[0];
            FHavePrefix = true;
            i = 1;
        }
        unsigned prefix = FPrefix;
        for (; i < n; ++i) {
            const std::uint8_t c = pixels[i];
            if (!FValid[c]) throw Error(kGifColorNotInTableText);
            const std::uint32_t key = (prefix << 8) | c;
            std::uint32_t slot = Hash(key);
            bool found = false;
            for (;;) {
                const std::uint32_t k = FKeys[slot];
                if (k == (FGeneration | key)) {
                    prefix = FCodes[slot];
                    found = true;
                    break;
                }
                if ((k & kGenerationMask) != FGeneration) break; // empty in this generation
                slot = (slot + 1) & (kHashSize - 1);
            }
            if (found) continue;
            Put(prefix);
            ++FCodesSinceClear;
            if (FNext == 4094) {
                Put(FClear);
                Restart();
                FCodesSinceClear = 0;
            } else {
                FKeys[slot] = FGeneration | key;
                FCodes[slot] = static_cast<std::uint16_t>(FNext);
                if (FNext == (1u << FWidth) && FWidth < 12) ++FWidth;
                ++FNext;
            }
            prefix = c;
        }
        FPrefix = prefix;
    }

    // The last code and the end code.
    void Finish() {
        if (FHavePrefix) {
            Put(FPrefix);
            ++FCodesSinceClear;
            // The decoder adds one more entry on reading that last code; the end code follows at
            // the width that entry gives.
            if (FCodesSinceClear >= 2 && FNext == (1u << FWidth) && FWidth < 12) ++FWidth;
        }
        Put(FClear + 1);
        Flush();
    }

    // The code bytes made so far; the caller may take them away.
    std::vector<std::uint8_t>& Output() { return FOut; }

private:
    static constexpr std::uint32_t kHashSize = 8192;
    static constexpr std::uint32_t kKeyBits = 20; // 12-bit prefix, 8-bit index
    static constexpr std::uint32_t kGenerationMask = ~((1u << kKeyBits) - 1);

    std::uint32_t FKeys[kHashSize] = {};
    std::uint16_t FCodes[kHashSize] = {};
    std::uint32_t FGeneration = 0; // in the bits above the key; never 0 once started
    unsigned FClear = 0, FMinWidth = 0, FWidth = 0, FNext = 0;
    bool FValid[256] = {};
    bool FHavePrefix = false;
    unsigned FPrefix = 0, FCodesSinceClear = 0;
    std::uint64_t FAcc = 0;
    unsigned FBits = 0;
    std::vector<std::uint8_t> FOut;

    static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

    void Restart() {
        FGeneration += 1u << kKeyBits;
        if (FGeneration == 0) { // wrapped: wipe once, then start again at 1
            std::memset(FKeys, 0, sizeof FKeys);
            FGeneration = 1u << kKeyBits;
        }
        FWidth = FMinWidth;
        FNext = FClear + 2;
    }

    void Put(unsigned code) {
        FAcc |= static_cast<std::uint64_t>(code) << FBits;
        FBits += FWidth;
        while (FBits >= 8) {
            FOut.push_back(static_cast<std::uint8_t>(FAcc));
            FAcc >>= 8;
            FBits -= 8;
        }
    }

    void Flush() {
        if (FBits > 0) FOut.push_back(static_cast<std::uint8_t>(FAcc));
        FAcc = 0;
        FBits = 0;
    }
};

void PutU16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The indices of a frame's pixel rectangle as colours reduced to the 216-colour palette by
// Floyd-Steinberg error diffusion, rows scanned left to right and right to left in turn.
// Transparent pixels take no part: they neither receive nor pass on error.
std::vector<TColor> DitherTo216(const TGIFSubImage& f, const TColor* colors, int transparent) {
    const int w = f.PixelWidth, h = f.PixelHeight;
    std::vector<TColor> out(static_cast<std::size_t>(w) * h);
    // Errors of the current and the next row, three channels, one guard pixel each side.
    std::vector<int> cur(static_cast<std::size_t>(w + 2) * 3), nxt(cur.size());
    for (int y = 0; y < h; ++y) {
        std::fill(nxt.begin(), nxt.end(), 0);
        const bool ltr = y % 2 == 0;
        const int dir = ltr ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = ltr ? i : w - 1 - i;
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            const int index = f.Pixels[at];
            if (index == transparent) continue;
            const TColor c = colors[index];
            const int v[3] = {static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                              static_cast<int>(GetBValue(c))};
            int level[3];
            for (int ch = 0; ch < 3; ++ch) {
                int want = std::clamp(v[ch] + cur[(x + 1) * 3 + ch] / 16, 0, 255);
                level[ch] = (want + 25) / 51;
                int err = want - level[ch] * 51;
                cur[(x + 1 + dir) * 3 + ch] += err * 7;
                nxt[(x + 1 - dir) * 3 + ch] += err * 3;
                nxt[(x + 1) * 3 + ch] += err * 5;
                nxt[(x + 1 + dir) * 3 + ch] += err;
            }
            out[at] = RGB(level[0] * 51, level[1] * 51, level[2] * 51);
        }
        std::swap(cur, nxt);
    }
    return out;
}

// A bitmap as one frame: its colour table and each row's indices, by the bitmap's format:
//   1, 4, 8 bits   the palette (up to 256 entries) in order, each pixel's index unchanged
//   15 .. 32 bits  the 216-colour palette, each channel c at level (c + 3) div 51
//   device         the colours in order of first appearance (rows top-down, pixels left to
//                  right), found in a first pass over the picture; a 257th throws "Color table
//                  overflow" before any row is given
class FrameIndexer {
public:
    explicit FrameIndexer(const Bitmap& bitmap)
        : FBitmap(bitmap), FRows(bitmap.Empty() ? 0 : bitmap.Height()) {
        switch (bitmap.Format()) {
        case PixelFormat::Bit1:
        case PixelFormat::Bit4:
        case PixelFormat::Bit8: {
            const Palette& pal = bitmap.GetPalette();
            for (std::size_t i = 0; i < pal.size() && i < 256; ++i) FMap.Add(pal[i]);
            break;
        }
        case PixelFormat::Device:
            FKeys.assign(kSlots, kEmpty);
            FValues.assign(kSlots, 0);
            for (int y = 0; y < FRows; ++y) DeviceRow(y, nullptr);
            break;
        default:
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) FMap.Add(RGB(51 * r, 51 * g, 51 * b));
            for (int c = 0; c < 256; ++c) FLevel[c] = static_cast<std::uint8_t>((c + 3) / 51);
            FLine.resize(static_cast<std::size_t>(bitmap.Width()));
            break;
        }
    }

    const TGIFColorMap& Map() const { return FMap; }
    // Rows that hold pixels: none for a picture of width 0.
    int Rows() const { return FRows; }

    // The indices of row y, Width() of them.
    void Row(int y, std::uint8_t* out) const {
        const int w = FBitmap.Width();
        switch (FBitmap.Format()) {
        case PixelFormat::Bit1:
        case PixelFormat::Bit4:
        case PixelFormat::Bit8:
            WithAccess(FBitmap.Format(), [&](auto a) {
                const std::uint8_t* row = FBitmap.ScanLine(y);
                for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(a.Get(row, x));
            });
            return;
        case PixelFormat::Device:
            const_cast<FrameIndexer*>(this)->DeviceRow(y, out);
            return;
        default:
            FBitmap.ReadRow(y, FLine.data());
            for (int x = 0; x < w; ++x) {
                const TColor c = FLine[static_cast<std::size_t>(x)];
                out[x] = static_cast<std::uint8_t>(36 * FLevel[GetRValue(c)] +
                                                   6 * FLevel[GetGValue(c)] + FLevel[GetBValue(c)]);
            }
            return;
        }
    }

private:
    static constexpr std::uint32_t kSlots = 1024, kEmpty = 0xFFFFFFFF;

    const Bitmap& FBitmap;
    const int FRows;
    TGIFColorMap FMap;
    std::uint8_t FLevel[256] = {};
    mutable std::vector<TColor> FLine;
    // Device colours: a small open-addressed table from blue, green, red to the index.
    std::vector<std::uint32_t> FKeys;
    std::vector<std::uint8_t> FValues;

    // Looks up (and, in the first pass, adds) the colours of row y; their indices go to out.
    void DeviceRow(int y, std::uint8_t* out) {
        const std::uint8_t* row = FBitmap.ScanLine(y);
        std::uint32_t lastKey = kEmpty;
        std::uint8_t lastIndex = 0;
        for (int x = 0; x < FBitmap.Width(); ++x, row += 4) {
            const std::uint32_t key = row[0] | (row[1] << 8) | (row[2] << 16);
            if (key != lastKey) {
                std::uint32_t slot = (key * 2654435761u) >> 22;
                while (FKeys[slot] != key && FKeys[slot] != kEmpty) slot = (slot + 1) % kSlots;
                if (FKeys[slot] == kEmpty) {
                    FMap.Add(RGB(row[2], row[1], row[0]));
                    FKeys[slot] = key;
                    FValues[slot] = static_cast<std::uint8_t>(FMap.Count - 1);
                }
                lastKey = key;
                lastIndex = FValues[slot];
            }
            if (out) out[x] = lastIndex;
        }
    }
};

// The logical screen descriptor of a file whose first frame has `colors` colours, after the
// signature of the version.
void PutScreen(const ByteSink& out, bool needs89a, int width, int height, int colors) {
    const int bits = BitsFor(colors);
    std::vector<std::uint8_t> b = {
        'G', 'I', 'F', '8', needs89a ? std::uint8_t('9') : std::uint8_t('7'), 'a'};
    PutU16(b, width);
    PutU16(b, height);
    b.push_back(static_cast<std::uint8_t>(((bits - 1) << 4) | (bits - 1)));
    b.push_back(0); // background colour index
    b.push_back(0); // aspect ratio
    out(b.data(), b.size());
}

// One frame: its descriptor, its local table padded with black to a power of two, and its LZW
// data in sub-blocks of up to 255 bytes, handed to `out` as they fill. `row(y, buffer)` gives
// the indices of row y.
void PutFrame(const ByteSink& out, TLZWEncoder& encoder, int left, int top, int width, int height,
              int rows, const TGIFColorMap& map,
              const std::function<void(int y, std::uint8_t* indices)>& row) {
    const int bits = BitsFor(map.Count);
    std::vector<std::uint8_t> b = {kImageSeparator};
    PutU16(b, left);
    PutU16(b, top);
    PutU16(b, width);
    PutU16(b, height);
    b.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    b.insert(b.end(), map.Data.begin(), map.Data.begin() + map.Count * 3);
    b.insert(b.end(), static_cast<std::size_t>((1 << bits) - map.Count) * 3, 0);
    const int minCodeSize = std::max(bits, 2);
    b.push_back(static_cast<std::uint8_t>(minCodeSize));
    out(b.data(), b.size());

    encoder.Start(map.Count, minCodeSize);
    std::vector<std::uint8_t>& codes = encoder.Output();
    std::uint8_t block[256];
    // Whole sub-blocks go out as soon as they are full; the rest waits for more codes.
    auto drain = [&](bool all) {
        std::size_t at = 0;
        while (codes.size() - at >= 255 || (all && at < codes.size())) {
            const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
            block[0] = static_cast<std::uint8_t>(n);
            std::memcpy(block + 1, codes.data() + at, n);
            out(block, n + 1);
            at += n;
        }
        codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    for (int y = 0; y < rows; ++y) {
        row(y, indices.data());
        encoder.Add(indices.data(), indices.size());
        drain(false);
    }
    encoder.Finish();
    drain(true);
    block[0] = 0;
    out(block, 1);
}

} // namespace

TColor TGIFColorMap::Color(int index) const {
    if (index < 0 || index >= Count) return clBlack;
    const std::uint8_t* e = &Data[static_cast<std::size_t>(index) * 3];
    return RGB(e[0], e[1], e[2]);
}

void TGIFColorMap::Add(TColor color) {
    if (Count >= 256) throw Error(kGifTableOverflowText);
    std::uint8_t* e = &Data[static_cast<std::size_t>(Count) * 3];
    e[0] = static_cast<std::uint8_t>(GetRValue(color));
    e[1] = static_cast<std::uint8_t>(GetGValue(color));
    e[2] = static_cast<std::uint8_t>(GetBValue(color));
    ++Count;
}

TGIFImage::TGIFImage(const DisplayFacts& display) : DitherOnDraw(display.FewColors()) {}

void TGIFImage::Warning(const char* text) const {
    if (OnWarning) OnWarning(text);
}

void TGIFImage::Clear() {
    FHeader = TGIFHeader{};
    FImages.clear();
    FFrameCount = 0;
}

void TGIFImage::LoadFromStream(std::span<const std::uint8_t> bytes) {
    Clear();
    TGIFHeader header;
    std::vector<TGIFSubImage> images;
    int frameCount = 0;
    GifReader in(bytes, OnWarning);
    ByteReader& r = in.R;

    auto signature = r.Take(6);
    if (!IsSignature(signature)) {
        r.Seek(4);
        signature = r.Take(6);
        if (!IsSignature(signature)) throw Error(kGifSignatureText);
    }
    header.Version.assign(reinterpret_cast<const char*>(signature.data()) + 3, 3);

    header.Width = r.U16();
    header.Height = r.U16();
    header.Packed = r.U8();
    header.BackgroundColorIndex = r.U8();
    header.AspectRatio = r.U8();
    // The picture becomes a device bitmap of the screen's size: refuse what no bitmap may hold
    // before anything of that size is allocated.
    if (!FitsImageLimits(header.Width, header.Height, BitsPerPixel(PixelFormat::Device)))
        throw Error(kOutOfMemoryText);
    if (header.Packed & 0x80) header.GlobalColorMap = in.ColorMap(header.Packed);

    std::vector<std::uint8_t> codeBytes;
    for (;;) {
        if (in.AtEnd()) {
            Warning(kInvalidTrailerText);
            break;
        }
        const std::uint8_t block = in.Peek();
        if (block == 0) {
            r.Skip(1);
            continue;
        }
        if (block == kTrailer) break;
        if (block != kExtensionIntroducer && block != kImageSeparator) {
            Warning(kUnknownBlockText);
            break;
        }

        // One frame: its extensions, then (unless the data stops) its descriptor and pixels.
        // Only the first frame is kept; the others are read past.
        const bool first = images.empty();
        TGIFSubImage frame;
        bool truncated = false;
        while (!truncated && !in.AtEnd() && in.Peek() == kExtensionIntroducer) {
            r.Skip(1);
            if (in.AtEnd()) {
                Warning(kGifPrematureEndText);
                truncated = true;
                break;
            }
            TGIFExtension ext;
            ext.Label = r.U8();
            switch (ext.Label) {
            case kGraphicControlLabel: {
                truncated = !in.SubBlocks(&ext.Data);
                TGIFGraphicControlExtension gce;
                const auto& d = ext.Data;
                if (d.size() < 4) Warning(kGifPrematureEndText);
                if (d.size() > 0) gce.Packed = d[0];
                if (d.size() > 2) gce.Delay = static_cast<std::uint16_t>(d[1] | (d[2] << 8));
                if (d.size() > 3) gce.TransparentColorIndex = d[3];
                if (!frame.GraphicControl) {
                    frame.GraphicControl = gce;
                    frame.Transparent = gce.Transparent();
                }
                break;
            }
            case kCommentLabel:
            case kTextLabel:
                truncated = !in.SubBlocks(first ? &ext.Data : nullptr);
                break;
            case kApplicationLabel: {
                if (in.AtEnd()) {
                    Warning(kGifPrematureEndText);
                    truncated = true;
                    break;
                }
                if (r.U8() != 11) throw Error(kGifAppBlockSizeText);
                if (r.Left() < 11) {
                    Warning(kGifPrematureEndText);
                    truncated = true;
                    break;
                }
                auto id = r.Take(11);
                ext.Identifier.assign(reinterpret_cast<const char*>(id.data()), 11);
                const bool loop =
                    ext.Identifier == "NETSCAPE2.0" || ext.Identifier == "ANIMEXTS1.0";
                truncated = !in.SubBlocks(&ext.Data);
                // A loop extension's data holds 1 and the 16-bit loop count.
                if (loop && !truncated && ext.Data.size() < 3) throw Error(kGifInvalidDataText);
                if (loop && ext.Data.size() >= 3)
                    ext.LoopCount = static_cast<std::uint16_t>(ext.Data[1] | (ext.Data[2] << 8));
                if (!first) ext.Data.clear();
                break;
            }
            default:
                throw Error(kGifUnknownExtensionText);
            }
            // Nothing reads the extensions but a frame's first graphic control, kept apart; a
            // few are kept, so that a file of millions of empty ones costs no more memory
            // than its own bytes.
            if (first && frame.Extensions.size() < kKeptExtensions)
                frame.Extensions.push_back(std::move(ext));
        }
        if (truncated || in.AtEnd() || in.Peek() == kTrailer || in.Peek() == 0) {
            if (truncated) break;
            continue; // extensions without an image: no frame
        }

        r.Skip(1); // the image separator
        frame.Left = r.U16();
        frame.Top = r.U16();
        frame.Width = r.U16();
        frame.Height = r.U16();
        frame.Packed = r.U8();
        if (frame.Width == 0) frame.Width = header.Width;
        if (frame.Height == 0) frame.Height = header.Height;
        if (frame.Left + frame.Width > header.Width || frame.Top + frame.Height > header.Height)
            Warning(kExceedsScreenText);
        if (frame.Packed & 0x80) {
            if (first)
                frame.LocalColorMap = in.ColorMap(frame.Packed);
            else
                r.Skip(static_cast<std::size_t>(2 << (frame.Packed & 7)) * 3);
        }
        ++frameCount;

        if (!first) {
            if (in.AtEnd()) {
                Warning(kGifPrematureEndText);
                break;
            }
            r.Skip(1); // minimum code size
            if (!in.SubBlocks(nullptr)) break;
            continue;
        }

        // The part of the first frame that lies on the logical screen is all that is kept.
        const int x1 = std::min(frame.Left + frame.Width, header.Width);
        const int y1 = std::min(frame.Top + frame.Height, header.Height);
        if (frame.Left < x1 && frame.Top < y1) {
            frame.PixelWidth = x1 - frame.Left;
            frame.PixelHeight = y1 - frame.Top;
        }
        const std::uint8_t fill =
            frame.Transparent ? frame.GraphicControl->TransparentColorIndex : 0;

        bool complete = false;
        if (in.AtEnd()) {
            Warning(kGifPrematureEndText);
            frame.Pixels.assign(static_cast<std::size_t>(frame.PixelWidth) * frame.PixelHeight,
                                fill);
        } else {
            const int minCodeSize = r.U8();
            codeBytes.clear();
            complete = in.SubBlocks(&codeBytes);
            DecodeFrame(codeBytes, minCodeSize, fill, frame, in);
        }
        images.push_back(std::move(frame));
        if (!complete) break;
    }

    FHeader = std::move(header);
    FImages = std::move(images);
    FFrameCount = frameCount;
}

bool TGIFImage::CoversScreen() const {
    if (FImages.empty()) return false;
    const TGIFSubImage& f = FImages.front();
    return !f.Transparent && f.Left == 0 && f.Top == 0 && f.PixelWidth == Width() &&
           f.PixelHeight == Height();
}

void TGIFImage::Draw(Bitmap& target, int x, int y) const {
    if (FImages.empty()) return;
    const TGIFSubImage& f = FImages.front();
    const TGIFColorMap* map = f.LocalColorMap          ? &*f.LocalColorMap
                              : FHeader.GlobalColorMap ? &*FHeader.GlobalColorMap
                                                       : nullptr;
    TColor colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = map ? map->Color(i) : clBlack;
    const int transparent = f.Transparent ? f.GraphicControl->TransparentColorIndex : -1;

    std::vector<TColor> dithered;
    if (DitherOnDraw) dithered = DitherTo216(f, colors, transparent);

    // Target columns and rows of the stored rectangle, clipped to the target.
    const int left = x + f.Left, top = y + f.Top;
    const int c0 = std::max(0, -left), c1 = std::min(f.PixelWidth, target.Width() - left);
    const int r0 = std::max(0, -top), r1 = std::min(f.PixelHeight, target.Height() - top);
    if (c0 >= c1 || r0 >= r1) return;

    std::uint32_t device[256];
    for (int i = 0; i < 256; ++i)
        device[i] =
            GetBValue(colors[i]) | (GetGValue(colors[i]) << 8) | (GetRValue(colors[i]) << 16);
    std::vector<TColor> line;
    for (int r = r0; r < r1; ++r) {
        const std::uint8_t* src = f.Pixels.data() + static_cast<std::size_t>(r) * f.PixelWidth;
        const TColor* dsrc = dithered.empty()
                                 ? nullptr
                                 : dithered.data() + static_cast<std::size_t>(r) * f.PixelWidth;
        if (target.Format() == PixelFormat::Device && !dsrc) {
            std::uint8_t* row = target.ScanLine(top + r);
            for (int c = c0; c < c1; ++c) {
                if (src[c] == transparent) continue;
                const std::uint32_t v = device[src[c]];
                std::memcpy(row + static_cast<std::size_t>(left + c) * 4, &v, 4);
            }
            continue;
        }
        line.resize(static_cast<std::size_t>(target.Width()));
        target.ReadRow(top + r, line.data());
        for (int c = c0; c < c1; ++c) {
            if (src[c] == transparent) continue;
            line[static_cast<std::size_t>(left + c)] = dsrc ? dsrc[c] : colors[src[c]];
        }
        target.WriteRow(top + r, line.data());
    }
}

void TGIFImage::Assign(const Bitmap& bitmap) {
    Clear();
    TGIFSubImage f;
    const int w = bitmap.Width(), h = bitmap.Height();
    f.Width = f.PixelWidth = w;
    f.Height = f.PixelHeight = h;
    f.Pixels.resize(static_cast<std::size_t>(w) * h);
    const FrameIndexer indexer(bitmap);
    const TGIFColorMap& map = indexer.Map();
    for (int y = 0; y < indexer.Rows(); ++y)
        indexer.Row(y, f.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
    f.LocalColorMap = map;
    f.Packed = static_cast<std::uint8_t>(0x80 | (BitsFor(map.Count) - 1));

    if (w > FHeader.Width) {
        Warning(kWidthTooSmallText);
        FHeader.Width = w;
    }
    if (h > FHeader.Height) {
        Warning(kHeightTooSmallText);
        FHeader.Height = h;
    }
    FImages.push_back(std::move(f));
    FFrameCount = 1;
}

std::vector<std::uint8_t> TGIFImage::SaveToStream() const {
    bool needs89a = false;
    for (const auto& f : FImages) needs89a = needs89a || f.Sorted() || !f.Extensions.empty();
    for (const auto& f : FImages)
        if (f.PixelWidth != f.Width || f.PixelHeight != f.Height) throw Error(kGifInvalidDataText);
    std::vector<std::uint8_t> bytes;
    const ByteSink out = [&bytes](const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
    };
    const int colors = FImages.empty() || !FImages.front().LocalColorMap
                           ? 0
                           : FImages.front().LocalColorMap->Count;
    PutScreen(out, needs89a, FHeader.Width, FHeader.Height, colors);
    TLZWEncoder encoder;
    for (const auto& f : FImages) {
        const TGIFColorMap map = f.LocalColorMap ? *f.LocalColorMap : TGIFColorMap{};
        const std::size_t w = static_cast<std::size_t>(f.Width);
        PutFrame(out, encoder, f.Left, f.Top, f.Width, f.Height, w ? f.Height : 0, map,
                 [&](int y, std::uint8_t* indices) {
                     std::memcpy(indices, f.Pixels.data() + static_cast<std::size_t>(y) * w, w);
                 });
    }
    const std::uint8_t trailer = kTrailer;
    out(&trailer, 1);
    return bytes;
}

Bitmap DecodeGif(std::span<const std::uint8_t> bytes, const DisplayFacts& display) {
    TGIFImage gif(display);
    gif.LoadFromStream(bytes);
    return DrawOverWhite(
        gif.Width(), gif.Height(), [&](Bitmap& target) { gif.Draw(target); }, gif.CoversScreen());
}

void EncodeGif(const Bitmap& picture, const ByteSink& out) {
    // What Assign and SaveToStream write, made row by row from the picture itself: no copy of
    // its indices is kept.
    const FrameIndexer indexer(picture);
    PutScreen(out, false, picture.Width(), picture.Height(), indexer.Map().Count);
    TLZWEncoder encoder;
    PutFrame(out, encoder, 0, 0, picture.Width(), picture.Height(), indexer.Rows(), indexer.Map(),
             [&](int y, std::uint8_t* indices) { indexer.Row(y, indices); });
    const std::uint8_t trailer = kTrailer;
    out(&trailer, 1);
}

} // namespace rasto
