#include "GIFImage.h"

#include "raster/ByteReader.h"
#include "raster/Error.h"
#include "raster/PixelAccess.h"

#include <algorithm>
#include <bit>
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

// The rows of a frame in the order its data gives them: top-down, or the four passes of an
// interlaced frame.
class RowOrder {
public:
    RowOrder(unsigned height, bool interlaced)
        : FH(height), FInterlaced(interlaced), FDone(height == 0) {}

    bool Done() const { return FDone; }
    unsigned Row() const { return FRow; }
    void Next() {
        if (!FInterlaced) {
            if (++FRow >= FH) FDone = true;
            return;
        }
        FRow += kPassStep[FPass];
        while (FRow >= FH) {
            if (++FPass == 4) {
                FDone = true;
                return;
            }
            FRow = kPassStart[FPass];
        }
    }

private:
    const unsigned FH;
    const bool FInterlaced;
    bool FDone;
    unsigned FRow = 0, FPass = 0;
};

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

} // namespace

struct GifFrameCodes {
    bool Present = false; // false: the file ends before the minimum code size
    int MinCodeSize = 0;
    // From the first data sub-block's length byte to the end of the file.
    std::span<const std::uint8_t> Blocks;
    std::uint8_t Fill = 0; // what a pixel holds where the data gives no index
    const Warn* OnWarning = nullptr;

    void Warning(const char* text) const {
        if (*OnWarning) (*OnWarning)(text);
    }
};

namespace {

// The bytes of a frame's data sub-blocks, a block at a time, read where they stand in the file:
// up to the zero-length block, or as far as the file goes.
class SubBlockBytes {
public:
    explicit SubBlockBytes(std::span<const std::uint8_t> blocks)
        : FAt(blocks.data()), FEnd(blocks.data() + blocks.size()) {}

    // The next block's bytes; false when there are no more.
    bool Next(const std::uint8_t*& data, std::size_t& size) {
        if (FStopped || FAt == FEnd) return false;
        const std::size_t n = *FAt++;
        if (n == 0) {
            FStopped = true;
            return false;
        }
        size = std::min(n, static_cast<std::size_t>(FEnd - FAt));
        data = FAt;
        FAt += size;
        FStopped = size < n;
        return true;
    }

private:
    const std::uint8_t* FAt;
    const std::uint8_t* const FEnd;
    bool FStopped = false;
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
template <class Sink> void DecodeCodes(const GifFrameCodes& codes, Sink& sink) {
    const int minCodeSize = codes.MinCodeSize;
    if (minCodeSize < 1 || minCodeSize > 8) throw Error(kGifCircularText);
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    unsigned width = static_cast<unsigned>(minCodeSize) + 1;
    unsigned next = clear + 2;
    bool afterClear = true;
    std::uint64_t acc = 0;
    unsigned bits = 0;
    SubBlockBytes blocks(codes.Blocks);
    const std::uint8_t* src = nullptr;
    std::size_t left = 0; // bytes of the current block from src
    while (!sink.Done()) {
        if (bits < width) {
            for (;;) {
                if (left >= 8) {
                    // Eight bytes at once: the bytes past the whole ones taken are read again,
                    // in the same place, by the next refill.
                    std::uint64_t v;
                    std::memcpy(&v, src, 8);
                    acc |= v << bits;
                    const unsigned took = (63 - bits) >> 3;
                    src += took;
                    left -= took;
                    bits |= 56;
                    break;
                }
                while (bits <= 56 && left > 0) {
                    acc |= static_cast<std::uint64_t>(*src++) << bits;
                    bits += 8;
                    --left;
                }
                if (bits > 56 || !blocks.Next(src, left)) break;
            }
            if (bits < width) {
                codes.Warning(kBitBufferUnderrunText);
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

// Frames decoded into one contiguous buffer in the order of their data, an element of kBytes
// bytes for each index (the index itself, or its pixel): each table entry is where its string
// already stands in that buffer (a string is an earlier string plus one element), so a code's
// string is one copy from earlier output. Strings commute with any map of indices to elements, so
// decoding elements gives the elements of the decoded indices. The roots' elements are kept
// apart with room behind, so that a root is a copy like any other code. Copies go in 16-byte
// steps and may run up to 15 bytes past a string, except within the buffer's last step, where
// they are exact.
template <std::size_t kBytes> class LinearSink {
public:
    // out: n elements; roots: the first `clear` indices' elements.
    LinearSink(std::uint8_t* out, std::size_t n, unsigned clear, const std::uint8_t* roots)
        : FOut(out), FN(n) {
        std::memcpy(FRoots, roots, clear * kBytes);
        for (unsigned i = 0; i < clear; ++i) {
            FOff[i] = FRoots + i * kBytes;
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
        const std::uint8_t* from = FOff[next];
        std::uint8_t first[kBytes];
        std::memcpy(first, from, kBytes);
        // The string is prev's string, which ends right here, and prev's first element.
        Put(from, FLen[next] - 1u);
        if (FPos < FN) {
            std::memcpy(FOut + FPos * kBytes, first, kBytes);
            ++FPos;
            ++FPrevLen;
        }
    }
    // The elements the data did not reach.
    void Finish(const std::uint8_t* fill) {
        if constexpr (kBytes == 1)
            std::memset(FOut + FPos, *fill, FN - FPos);
        else
            for (std::size_t i = FPos; i < FN; ++i) std::memcpy(FOut + i * kBytes, fill, kBytes);
    }

private:
    static constexpr std::size_t kStep = 16; // bytes

    std::uint8_t FRoots[256 * kBytes + kStep];
    const std::uint8_t* FOff[kMaxCodes]; // where each code's string stands
    std::uint16_t FLen[kMaxCodes];       // and its length
    std::uint8_t* const FOut;
    const std::size_t FN;
    std::size_t FPos = 0; // the next element's place
    std::size_t FPrevPos = 0;
    unsigned FPrevLen = 0;

    void Define(unsigned code) {
        FOff[code] = FOut + FPrevPos * kBytes;
        FLen[code] = static_cast<std::uint16_t>(FPrevLen + 1);
    }

    void Put(const std::uint8_t* src, unsigned len) {
        FPrevPos = FPos;
        FPrevLen = len;
        if (len > FN - FPos) len = static_cast<unsigned>(FN - FPos); // the frame is full
        std::uint8_t* dst = FOut + FPos * kBytes;
        FPos += len;
        const std::size_t bytes = static_cast<std::size_t>(len) * kBytes;
        if ((FN - FPos) * kBytes < kStep) {
            std::memmove(dst, src, bytes);
            return;
        }
        // A string stands wholly before its copy (or in the roots): every element copied was
        // written before this copy began, so a step read into registers at a time is right even
        // where source and target meet.
        std::size_t i = 0;
        do {
            std::uint64_t v[2];
            std::memcpy(v, src + i, kStep);
            std::memcpy(dst + i, v, kStep);
            i += kStep;
        } while (i < bytes);
    }
};

// Frames of any size, a row at a time, for a caller that takes each row as it is complete: the
// rows of the kept rectangle go to row(r, indices) in the frame's row order, PixelWidth indices
// each, and the rest of the frame is counted past without being expanded. A string is a chain of
// chunks of up to 8 indices: an entry holds its string's last 1 to 8 indices and the entry whose
// string is all the ones before (a multiple of 8 long), so it is written back to front a chunk
// at a time. Chunks are written whole and may run 7 bytes past a string; what lands past the
// last index of a row is overwritten by the next string or by Finish.
template <class RowFn> class LineSink {
public:
    LineSink(const TGIFSubImage& frame, unsigned clear, RowFn& row)
        : FW(static_cast<unsigned>(frame.Width)),
          FOrder(static_cast<unsigned>(frame.Height), frame.Interlaced()),
          FX1(static_cast<unsigned>(frame.PixelWidth)),
          FY1(static_cast<unsigned>(frame.PixelHeight)),
          FLine(static_cast<std::size_t>(frame.PixelWidth) + kMaxCodes + kChunk), FRow(row) {
        for (unsigned i = 0; i < clear; ++i) {
            FChunk[i] = static_cast<std::uint64_t>(i) << ByteShift(0);
            FFirst[i] = static_cast<std::uint8_t>(i);
            FLength[i] = 1;
        }
        FDone = FW == 0 || FOrder.Done();
        StartRow();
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
    // The rows the data did not complete, with `fill` where it gave no index.
    void Finish(std::uint8_t fill) {
        if (FOut) FX = FW - FRoom;
        while (!FDone) {
            if (FRowStored && FX < FX1) std::memset(FLine.data() + FX, fill, FX1 - FX);
            EndRow();
        }
    }

private:
    static constexpr unsigned kChunk = 8;

    // Where index i of a chunk stands in its 64-bit word, the word laid out in memory as is.
    static constexpr unsigned ByteShift(unsigned i) {
        return std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
    }

    // A chunk's indices past the string's end are 0, so that appending one is an or. Each is
    // written and read as one word: a byte written into a word about to be read whole would
    // stall that read.
    std::uint64_t FChunk[kMaxCodes];
    std::uint16_t FPrefix[kMaxCodes];
    std::uint16_t FLength[kMaxCodes];
    std::uint8_t FFirst[kMaxCodes];
    std::uint8_t FStack[kMaxCodes + kChunk];

    const unsigned FW;
    RowOrder FOrder;
    const unsigned FX1, FY1; // the kept columns and rows are 0 .. FX1 - 1, 0 .. FY1 - 1
    std::vector<std::uint8_t> FLine;
    RowFn& FRow;

    unsigned FPrev = 0;
    unsigned FX = 0; // the next index's column
    bool FDone = false;
    bool FRowStored = false;
    // Where a string that ends before the row does may go straight, and how many indices before
    // the row's end: a kept row of a frame as wide as the screen; none otherwise.
    std::uint8_t* FOut = nullptr;
    unsigned FRoom = 0;

    void Define(unsigned code, std::uint8_t last) {
        const unsigned prev = FPrev;
        const unsigned len = FLength[prev] + 1u;
        const unsigned at = (len - 1) % kChunk;
        FLength[code] = static_cast<std::uint16_t>(len);
        FFirst[code] = FFirst[prev];
        const std::uint64_t index = static_cast<std::uint64_t>(last) << ByteShift(at);
        // A full chunk starts a new one, with the entry before as what comes first.
        FChunk[code] = (at == 0 ? 0 : FChunk[prev]) | index;
        FPrefix[code] = static_cast<std::uint16_t>(at == 0 ? prev : FPrefix[prev]);
    }

    // The string of a code at out .. out + length - 1, and up to 7 bytes of no meaning behind.
    void Expand(unsigned code, std::uint8_t* out) const {
        std::uint8_t* p = out + ((FLength[code] - 1u) & ~(kChunk - 1));
        std::memcpy(p, &FChunk[code], kChunk);
        while (p != out) {
            code = FPrefix[code];
            p -= kChunk;
            std::memcpy(p, &FChunk[code], kChunk);
        }
    }

    void StartRow() {
        FX = 0;
        FRowStored = !FDone && FOrder.Row() < FY1 && FX1 > 0;
        const bool straight = FRowStored && FX1 == FW;
        FOut = straight ? FLine.data() : nullptr;
        FRoom = straight ? FW : 0;
    }

    void EndRow() {
        if (FRowStored) FRow(FOrder.Row(), FLine.data());
        FOrder.Next();
        FDone = FOrder.Done();
        StartRow();
    }

    void Emit(unsigned code) {
        const unsigned len = FLength[code];
        if (len < FRoom) {
            Expand(code, FOut);
            FOut += len;
            FRoom -= len;
            return;
        }
        EmitAcross(code, len);
    }

    // A string that ends the row or goes past it, or any in a row not kept whole. Kept out of
    // line: the loop above is what most codes run.
    [[gnu::noinline]] void EmitAcross(unsigned code, unsigned len) {
        if (FOut) FX = FW - FRoom;
        bool expanded = false;
        unsigned off = 0;
        while (off < len && !FDone) {
            const unsigned n = std::min(FW - FX, len - off);
            if (FRowStored && FX < FX1) {
                if (!expanded) Expand(code, FStack);
                expanded = true;
                std::memcpy(FLine.data() + FX, FStack + off, std::min(FX + n, FX1) - FX);
            }
            FX += n;
            off += n;
            if (FX == FW) EndRow();
        }
        if (FOut) {
            FOut = FLine.data() + FX;
            FRoom = FW - FX;
        }
    }
};

// The first frame's pixels straight onto a picture: each row, once decoded, goes to row(r,
// indices) in the frame's row order; rows the data does not complete come with the fill value.
template <class RowFn>
void DecodeFrameRows(const GifFrameCodes& codes, const TGIFSubImage& frame, RowFn& row) {
    if (frame.PixelWidth == 0 || frame.PixelHeight == 0) return;
    const int minCodeSize = codes.MinCodeSize;
    const unsigned clear = minCodeSize >= 1 && minCodeSize <= 8 ? 1u << minCodeSize : 0;
    auto sink = std::make_unique<LineSink<RowFn>>(frame, clear, row);
    if (codes.Present) DecodeCodes(codes, *sink);
    sink->Finish(codes.Fill);
}

// Decodes the first frame's data into frame.Pixels, PixelWidth x PixelHeight indices; those
// that the data does not reach keep the fill value.
void DecodeFrame(const GifFrameCodes& codes, TGIFSubImage& frame) {
    const std::size_t n = static_cast<std::size_t>(frame.PixelWidth) * frame.PixelHeight;
    const std::uint8_t fill = codes.Fill;
    if (!codes.Present) {
        frame.Pixels.assign(n, fill);
        return;
    }
    if (n == 0) return;
    const int minCodeSize = codes.MinCodeSize;
    const unsigned clear = minCodeSize >= 1 && minCodeSize <= 8 ? 1u << minCodeSize : 0;
    if (frame.PixelWidth != frame.Width || frame.PixelHeight != frame.Height) {
        // Frames that reach past the screen, of any claimed size: row by row, each kept row
        // copied.
        frame.Pixels.resize(n);
        const std::size_t w = static_cast<std::size_t>(frame.PixelWidth);
        auto keep = [&frame, w](unsigned r, const std::uint8_t* indices) {
            std::memcpy(frame.Pixels.data() + r * w, indices, w);
        };
        DecodeFrameRows(codes, frame, keep);
        return;
    }
    std::vector<std::uint8_t> out(n);
    std::uint8_t roots[256];
    for (unsigned i = 0; i < 256; ++i) roots[i] = static_cast<std::uint8_t>(i);
    auto sink = std::make_unique<LinearSink<1>>(out.data(), n, clear, roots);
    DecodeCodes(codes, *sink);
    sink->Finish(&fill);
    if (!frame.Interlaced()) {
        frame.Pixels = std::move(out);
        return;
    }
    // The rows were decoded in the order of the four passes.
    frame.Pixels.resize(n);
    const std::size_t w = static_cast<std::size_t>(frame.Width);
    RowOrder order(static_cast<unsigned>(frame.Height), true);
    for (std::size_t i = 0; !order.Done(); ++i, order.Next())
        std::memcpy(frame.Pixels.data() + order.Row() * w, out.data() + i * w, w);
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

// A frame's rows as colours reduced to the 216-colour palette by Floyd-Steinberg error
// diffusion, rows given from the top and scanned left to right and right to left in turn.
// Transparent pixels take no part: they neither receive nor pass on error, and their colours
// are not set.
class Dither216 {
public:
    Dither216(int width, const TColor* colors, int transparent)
        : FW(width), FColors(colors), FTransparent(transparent),
          FCur(static_cast<std::size_t>(width + 2) * 3), FNext(FCur.size()) {}

    // The next row's indices to colours.
    void Row(const std::uint8_t* indices, TColor* out) {
        std::fill(FNext.begin(), FNext.end(), 0);
        const bool ltr = FY++ % 2 == 0;
        const int dir = ltr ? 1 : -1;
        for (int i = 0; i < FW; ++i) {
            const int x = ltr ? i : FW - 1 - i;
            const int index = indices[x];
            if (index == FTransparent) continue;
            const TColor c = FColors[index];
            const int v[3] = {static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                              static_cast<int>(GetBValue(c))};
            int level[3];
            for (int ch = 0; ch < 3; ++ch) {
                int want = std::clamp(v[ch] + FCur[(x + 1) * 3 + ch] / 16, 0, 255);
                level[ch] = (want + 25) / 51;
                int err = want - level[ch] * 51;
                FCur[(x + 1 + dir) * 3 + ch] += err * 7;
                FNext[(x + 1 - dir) * 3 + ch] += err * 3;
                FNext[(x + 1) * 3 + ch] += err * 5;
                FNext[(x + 1 + dir) * 3 + ch] += err;
            }
            out[x] = RGB(level[0] * 51, level[1] * 51, level[2] * 51);
        }
        std::swap(FCur, FNext);
    }

private:
    const int FW;
    const TColor* const FColors;
    const int FTransparent;
    int FY = 0;
    // Errors of the current and the next row, three channels, one guard pixel each side.
    std::vector<int> FCur, FNext;
};

// Draws the rows of a frame's kept rectangle onto a bitmap as Draw does, the logical screen's
// origin at (x, y): colours from the frame's local table, else the global one, indices past the
// table black; transparent pixels, and whatever falls outside the bitmap, left alone. With
// `dither`, the colours are diffused to the 216-colour palette, which wants every row of the
// rectangle in turn from the top.
class FramePainter {
public:
    FramePainter(const TGIFHeader& header, const TGIFSubImage& f, bool dither, Bitmap& target,
                 int x, int y)
        : FTarget(target), FLeft(x + f.Left), FTop(y + f.Top), FC0(std::max(0, -FLeft)),
          FC1(std::min(f.PixelWidth, target.Width() - FLeft)), FR0(std::max(0, -FTop)),
          FR1(std::min(f.PixelHeight, target.Height() - FTop)),
          FTransparent(f.Transparent ? f.GraphicControl->TransparentColorIndex : -1) {
        const TGIFColorMap* map = f.LocalColorMap         ? &*f.LocalColorMap
                                  : header.GlobalColorMap ? &*header.GlobalColorMap
                                                          : nullptr;
        for (int i = 0; i < 256; ++i) {
            FColors[i] = map ? map->Color(i) : clBlack;
            FDevice[i] = GetBValue(FColors[i]) | (GetGValue(FColors[i]) << 8) |
                         (GetRValue(FColors[i]) << 16);
        }
        if (dither) {
            FDither.emplace(f.PixelWidth, FColors, FTransparent);
            FDithered.resize(static_cast<std::size_t>(f.PixelWidth));
        }
    }

    // Whether any pixel lands on the bitmap.
    bool Visible() const { return FC0 < FC1 && FR0 < FR1; }
    // Each index's pixel in the device format, and the transparent index (-1: none).
    const std::uint32_t* DevicePixels() const { return FDevice; }
    int TransparentIndex() const { return FTransparent; }

    // Row r of the rectangle, its indices at src.
    void Row(int r, const std::uint8_t* src) {
        const TColor* dsrc = nullptr;
        if (FDither) {
            FDither->Row(src, FDithered.data());
            dsrc = FDithered.data();
        }
        if (r < FR0 || r >= FR1) return;
        if (FTarget.Format() == PixelFormat::Device && !dsrc) {
            std::uint8_t* const out =
                FTarget.ScanLine(FTop + r) + static_cast<std::ptrdiff_t>(FLeft) * 4;
            const std::uint32_t* const device = FDevice;
            const int c1 = FC1, transparent = FTransparent;
            if (transparent < 0) {
                for (int c = FC0; c < c1; ++c) std::memcpy(out + c * 4, &device[src[c]], 4);
                return;
            }
            for (int c = FC0; c < c1; ++c)
                if (src[c] != transparent) std::memcpy(out + c * 4, &device[src[c]], 4);
            return;
        }
        FLine.resize(static_cast<std::size_t>(FTarget.Width()));
        FTarget.ReadRow(FTop + r, FLine.data());
        for (int c = FC0; c < FC1; ++c) {
            if (src[c] == FTransparent) continue;
            FLine[static_cast<std::size_t>(FLeft + c)] = dsrc ? dsrc[c] : FColors[src[c]];
        }
        FTarget.WriteRow(FTop + r, FLine.data());
    }

private:
    Bitmap& FTarget;
    const int FLeft, FTop;        // where the rectangle's corner lands
    const int FC0, FC1, FR0, FR1; // its columns and rows that land on the bitmap
    const int FTransparent;       // -1: none
    TColor FColors[256];
    std::uint32_t FDevice[256];
    std::optional<Dither216> FDither;
    std::vector<TColor> FDithered;
    std::vector<TColor> FLine;
};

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
    Load(bytes, [](const TGIFHeader&, TGIFSubImage& frame, const GifFrameCodes& codes) {
        DecodeFrame(codes, frame);
    });
}

void TGIFImage::Load(std::span<const std::uint8_t> bytes, const FrameDecoder& decode) {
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
        GifFrameCodes codes;
        codes.Fill = frame.Transparent ? frame.GraphicControl->TransparentColorIndex : 0;
        codes.OnWarning = &OnWarning;
        bool complete = false;
        if (in.AtEnd()) {
            Warning(kGifPrematureEndText);
        } else {
            codes.Present = true;
            codes.MinCodeSize = r.U8();
            codes.Blocks = bytes.subspan(r.Pos());
            complete = in.SubBlocks(nullptr);
        }
        decode(header, frame, codes);
        images.push_back(std::move(frame));
        if (!complete) break;
    }

    FHeader = std::move(header);
    FImages = std::move(images);
    FFrameCount = frameCount;
}

namespace {

bool FrameCoversScreen(const TGIFSubImage& f, const TGIFHeader& header) {
    return !f.Transparent && f.Left == 0 && f.Top == 0 && f.PixelWidth == header.Width &&
           f.PixelHeight == header.Height;
}

} // namespace

bool TGIFImage::CoversScreen() const {
    return !FImages.empty() && FrameCoversScreen(FImages.front(), FHeader);
}

void TGIFImage::Draw(Bitmap& target, int x, int y) const {
    if (FImages.empty()) return;
    const TGIFSubImage& f = FImages.front();
    FramePainter painter(FHeader, f, DitherOnDraw, target, x, y);
    if (!painter.Visible()) return;
    for (int r = 0; r < f.PixelHeight; ++r)
        painter.Row(r, f.Pixels.data() + static_cast<std::size_t>(r) * f.PixelWidth);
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

namespace {

// Frames as wide as the screen, at its left edge and wholly on it, drawn without diffusion: their
// rows follow one another in the picture, which is then the decoded output itself, a device pixel
// for each index; an interlaced frame's rows, so decoded in the order of the four passes, are
// then put in their places.
bool DecodesIntoPixels(const TGIFHeader& header, const TGIFSubImage& f, bool dither,
                       const Bitmap& target) {
    return !dither && f.Left == 0 && f.Width == header.Width && f.PixelWidth == f.Width &&
           f.PixelHeight == f.Height && target.Format() == PixelFormat::Device &&
           target.RowStride() == static_cast<std::size_t>(f.Width) * 4;
}

// Rows in the order of the four passes put in their places, each moved once: a row takes the one
// that belongs there, round each cycle of the permutation.
void PassesToRows(std::uint8_t* rows, unsigned height, std::size_t stride) {
    std::vector<unsigned> from(height); // where the row that belongs at each row was decoded
    RowOrder order(height, true);
    for (unsigned i = 0; !order.Done(); ++i, order.Next()) from[order.Row()] = i;
    std::vector<bool> placed(height);
    std::vector<std::uint8_t> held(stride);
    for (unsigned start = 0; start < height; ++start) {
        if (placed[start] || from[start] == start) continue;
        std::memcpy(held.data(), rows + start * stride, stride);
        unsigned at = start;
        while (from[at] != start) {
            std::memcpy(rows + at * stride, rows + from[at] * stride, stride);
            placed[at] = true;
            at = from[at];
        }
        std::memcpy(rows + at * stride, held.data(), stride);
        placed[at] = true;
    }
}

void DecodeFrameIntoPixels(const GifFrameCodes& codes, const TGIFSubImage& frame,
                           const FramePainter& painter, Bitmap& target) {
    const std::size_t n = static_cast<std::size_t>(frame.PixelWidth) * frame.PixelHeight;
    if (n == 0) return;
    // A transparent index is the white the picture has there.
    const int transparent = painter.TransparentIndex();
    const std::uint32_t white = target.PixelValue(clWhite);
    std::uint8_t pixels[256 * 4];
    for (int i = 0; i < 256; ++i)
        std::memcpy(pixels + i * 4, i == transparent ? &white : &painter.DevicePixels()[i], 4);
    const int minCodeSize = codes.MinCodeSize;
    const unsigned clear = minCodeSize >= 1 && minCodeSize <= 8 ? 1u << minCodeSize : 0;
    auto sink = std::make_unique<LinearSink<4>>(target.ScanLine(frame.Top), n, clear, pixels);
    if (codes.Present) DecodeCodes(codes, *sink);
    sink->Finish(pixels + codes.Fill * 4);
    if (frame.Interlaced())
        PassesToRows(target.ScanLine(frame.Top), static_cast<unsigned>(frame.Height),
                     target.RowStride());
}

} // namespace

Bitmap DecodeGif(std::span<const std::uint8_t> bytes, const DisplayFacts& display) {
    TGIFImage gif(display);
    std::optional<Bitmap> picture;
    gif.Load(bytes, [&](const TGIFHeader& header, TGIFSubImage& frame, const GifFrameCodes& codes) {
        if (gif.DitherOnDraw && frame.Interlaced()) {
            DecodeFrame(codes, frame); // drawn below, once every row is there
            return;
        }
        picture = DrawOverWhite(
            header.Width, header.Height,
            [&](Bitmap& target) {
                FramePainter painter(header, frame, gif.DitherOnDraw, target, 0, 0);
                if (DecodesIntoPixels(header, frame, gif.DitherOnDraw, target)) {
                    DecodeFrameIntoPixels(codes, frame, painter, target);
                    return;
                }
                auto row = [&painter](unsigned r, const std::uint8_t* indices) {
                    painter.Row(static_cast<int>(r), indices);
                };
                DecodeFrameRows(codes, frame, row);
            },
            FrameCoversScreen(frame, header));
        // Its indices are on the picture and nowhere else.
        frame.PixelWidth = frame.PixelHeight = 0;
    });
    if (picture) return std::move(*picture);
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
