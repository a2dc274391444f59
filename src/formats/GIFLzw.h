// The LZW code of GIF files, shared by the reader and the writer (GIFReader.cpp, GIFWriter.cpp).
//
// Decoding: DecodeCodes reads a frame's codes from its data sub-blocks where they stand in the
// file (variable-length codes from the minimum code size + 1 up to 12 bits, least significant bit
// first; clear and end codes; a full table stays as it is until the next clear code) and hands
// each code to a sink, which knows what a code's string is and where its indices go:
//   LinearSink  a frame into one contiguous buffer, in the order of its data, an index or a pixel
//               an element
//   LineSink    a frame of any size a row at a time, each row handed on as it is complete
// Corrupt data throws Error("Circular decoder table entry"); data that runs out is a warning, and
// the sink completes the frame with the fill value.
//
// Encoding: TLZWEncoder makes the codes of a frame's indices given a row at a time, a clear code
// first and again whenever the next free code would pass 4094, the end code last; an index not
// below the colour count throws Error("Color not in color table").
#pragma once

#include "GIFImage.h"
#include "raster/Error.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace rasto {

inline constexpr const char* kBitBufferUnderrunText = "Decoder bit buffer under-run";

inline constexpr unsigned kMaxCodes = 4096; // 12-bit codes

// Minimum code sizes 1 .. 11: at 11 the first codes are already 12 bits wide, the widest there
// are. Sizes over 8 give root codes past 255, each standing for its low 8 bits, the index a
// byte holds.
inline constexpr int kMaxMinCodeSize = 11;

// The clear code of a minimum code size; 0 for a size outside 1 .. kMaxMinCodeSize.
constexpr unsigned ClearCode(int minCodeSize) {
    return minCodeSize >= 1 && minCodeSize <= kMaxMinCodeSize ? 1u << minCodeSize : 0;
}

// The four passes of an interlaced frame: rows start, start + step, ... of each pass in turn.
inline constexpr unsigned kPassStart[4] = {0, 4, 2, 1};
inline constexpr unsigned kPassStep[4] = {8, 8, 4, 2};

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

// The first frame's LZW data where it stands in the file, and what its decoding needs beside.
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
    const unsigned clear = ClearCode(minCodeSize), end = clear + 1;
    if (clear == 0) throw Error(kGifCircularText);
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
    // out: n elements; roots: the elements of the first min(clear, 256) indices.
    LinearSink(std::uint8_t* out, std::size_t n, unsigned clear, const std::uint8_t* roots)
        : FOut(out), FN(n) {
        std::memcpy(FRoots, roots, std::min(clear, 256u) * kBytes);
        for (unsigned i = 0; i < clear; ++i) {
            FOff[i] = FRoots + (i & 0xFF) * kBytes;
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
            FChunk[i] = static_cast<std::uint64_t>(i & 0xFF) << ByteShift(0);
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

} // namespace rasto
