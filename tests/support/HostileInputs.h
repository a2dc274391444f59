// Small inputs that ask for large pictures or long work, made in code: what the decoders' limits
// are tested and measured against. Each is a legal file or a file libjpeg reads with warnings
// only; none is refused for its syntax.
//
//   ZeroPng          every sample 0 (black, or clear over white with alpha), deflated: a 1 GiB
//                    picture in about 1 MB, a 100000 x 1 one in a few hundred bytes
//   EmptyScansJpeg   a progressive YCbCr JPEG (Huffman-coded, or arithmetic-coded with the frame
//                    marker C2's arithmetic twin CA; 4:2:0, or 4:4:4 with a luma sampling of
//                    0x11) whose scans, the DC scan of all three components again and again,
//                    carry no data: libjpeg passes over every block of the picture for each of
//                    them, and keeps the whole picture's coefficients
//   NoisyScansJpeg   the same 4:2:0 file whose first scan carries bytes of noise, followed by
//                    empty scans (Huffman-coded: AC scans of the luma; arithmetic-coded: the DC
//                    scan again): what the decoder admits as work paid for by the bytes
//   ArithmeticJpeg   a sequential arithmetic-coded YCbCr 4:2:0 JPEG whose scan carries no data,
//                    which arithmetic coding allows (the decoder reads zeros past the end)
//   RleBmp           an 8-bit run-length BMP that ends at once: a picture of palette entry 0
//   EmptyGif         a GIF whose one frame covers the screen and ends at once (a clear code, the
//                    end code): a picture of colour 0, black
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace rasto::test {

namespace hostile {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

inline void Put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

inline void Le(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PngChunk(Bytes& f, const char* type, const Bytes& data) {
    Put32(f, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = f.size();
    f.insert(f.end(), type, type + 4);
    f.insert(f.end(), data.begin(), data.end());
    Put32(f, static_cast<std::uint32_t>(
                 crc32(0, f.data() + start, static_cast<uInt>(f.size() - start))));
}

inline void JpegSegment(Bytes& b, std::uint8_t marker, const Bytes& payload) {
    b.insert(b.end(), {0xFF, marker});
    Put16(b, static_cast<unsigned>(payload.size() + 2));
    b.insert(b.end(), payload.begin(), payload.end());
}

// SOI, a quantisation table of ones and the frame header of three components, the first sampled
// `luma`, the others 1 x 1.
inline Bytes JpegHead(std::uint8_t frame, int width, int height, std::uint8_t luma = 0x22) {
    Bytes b = {0xFF, 0xD8};
    Bytes dqt(65, 1);
    dqt[0] = 0;
    JpegSegment(b, 0xDB, dqt);
    auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    JpegSegment(b, frame,
                {8, byte(height >> 8), byte(height), byte(width >> 8), byte(width), 3, 1, luma, 0,
                 2, 0x11, 0, 3, 0x11, 0});
    return b;
}

} // namespace hostile

inline std::vector<std::uint8_t> ZeroPng(int width, int height, int colorType) {
    using namespace hostile;
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(width));
    Put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(colorType), 0, 0, 0});
    PngChunk(f, "IHDR", ihdr);
    const std::size_t channels = colorType == 6 ? 4 : colorType == 2 ? 3 : 1;
    const Bytes row(1 + channels * static_cast<std::size_t>(width), 0); // filter 0, then samples
    Bytes data(1 << 16);
    Bytes idat;
    z_stream z{};
    deflateInit(&z, 9);
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = data.data();
            z.avail_out = static_cast<uInt>(data.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.insert(idat.end(), data.data(), data.data() + (data.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    PngChunk(f, "IDAT", idat);
    PngChunk(f, "IEND", {});
    return f;
}

inline std::vector<std::uint8_t> EmptyScansJpeg(int width, int height, int scans,
                                                std::uint8_t frame = 0xC2,
                                                std::uint8_t luma = 0x22) {
    using namespace hostile;
    Bytes b = JpegHead(frame, width, height, luma);
    if (frame == 0xC2) { // one DC table: a single code of length 1, for category 0
        Bytes dht(18, 0);
        dht[1] = 1;
        JpegSegment(b, 0xC4, dht);
    }
    for (int i = 0; i < scans; ++i) JpegSegment(b, 0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

inline std::vector<std::uint8_t> NoisyScansJpeg(int width, int height, std::size_t bytes,
                                                int emptyScans, std::uint8_t frame = 0xC2) {
    using namespace hostile;
    Bytes b = JpegHead(frame, width, height);
    const bool huffman = frame == 0xC2;
    if (huffman) { // a DC table and an AC one, each a single code of length 1 (category 0, EOB)
        Bytes dht(18, 0);
        dht[1] = 1;
        JpegSegment(b, 0xC4, dht);
        dht[0] = 0x10;
        JpegSegment(b, 0xC4, dht);
    }
    const Bytes dc = {3, 1, 0, 2, 0, 3, 0, 0, 0, 0}, lumaAc = {1, 1, 0, 1, 63, 0};
    JpegSegment(b, 0xDA, dc);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < bytes; ++i) {
        noise = noise * 1664525u + 1013904223u;
        b.push_back(static_cast<std::uint8_t>(noise >> 24));
        if (b.back() == 0xFF) b.push_back(0); // a data byte FF is followed by 0
    }
    for (int i = 0; i < emptyScans; ++i) JpegSegment(b, 0xDA, huffman ? lumaAc : dc);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

inline std::vector<std::uint8_t> ArithmeticJpeg(int width, int height) {
    using namespace hostile;
    Bytes b = JpegHead(0xC9, width, height);
    JpegSegment(b, 0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

inline std::vector<std::uint8_t> RleBmp(int width, int height) {
    using namespace hostile;
    const std::uint32_t palette = 256 * 4, offBits = 14 + 40 + palette;
    const Bytes data = {0, 1}; // end of bitmap
    Bytes b = {'B', 'M'};
    Le(b, offBits + static_cast<std::uint32_t>(data.size()), 4);
    Le(b, 0, 4);
    Le(b, offBits, 4);
    Le(b, 40, 4);
    Le(b, static_cast<std::uint32_t>(width), 4);
    Le(b, static_cast<std::uint32_t>(height), 4);
    Le(b, 1, 2);
    Le(b, 8, 2);
    Le(b, 1, 4); // RLE8
    Le(b, static_cast<std::uint32_t>(data.size()), 4);
    Le(b, 0, 4);
    Le(b, 0, 4);
    Le(b, 256, 4);
    Le(b, 0, 4);
    for (int i = 0; i < 256; ++i) Le(b, static_cast<std::uint32_t>(i * 0x010101), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline std::vector<std::uint8_t> EmptyGif(int width, int height) {
    using namespace hostile;
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le(b, static_cast<std::uint32_t>(width), 2);
    Le(b, static_cast<std::uint32_t>(height), 2);
    b.insert(b.end(), {0x80 | 0x07, 0, 0}); // a table of 256 colours, all black
    b.insert(b.end(), 3 * 256, 0);
    b.push_back(',');
    Le(b, 0, 4); // at 0, 0
    Le(b, static_cast<std::uint32_t>(width), 2);
    Le(b, static_cast<std::uint32_t>(height), 2);
    // Minimum code size 8: the clear code 256 and the end code 257 in 9 bits each.
    b.insert(b.end(), {0, 8, 3, 0x00, 0x03, 0x02, 0, ';'});
    return b;
}

} // namespace rasto::test
