/*
 * Turns run-length coded PCX data into a BMP file in memory or straight into a device bitmap, and
 * hands what it does not recognise to the BMP reader. The header picks one of two decoders, for
 * 256 colours or for 16 colours in four bit planes. SetUp must come first, as it fixes the size
 * and the line buffers; Begin then builds the info header and palette and moves to the pixel data,
 * and DecodeLines pulls the lines from the top down. The read position, the byte buffer and the
 * exhausted flag live in the decoder from line to line, so each picture gets a new decoder.
 */
#include "Pcxctrl.h"

#include "raster/ByteReader.h"
#include "raster/Canvas.h"
#include "raster/Error.h"
#include "raster/PixelFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace rasto {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelDataStart = 128;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::size_t kTrailingPalette = 769; // the marker and 256 triples

// Low byte first, as BMP fields are stored, whatever the byte order of the machine: Put32 of 1078
// (0x436) writes 36 04 00 00.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Red, green, blue triples to blue, green, red, 0 table entries.
void ConvertTriples(const std::uint8_t* triples, std::size_t count, std::uint8_t* table) {
    // The table needs 4 bytes an entry where the triples take 3: 256 colours read 768 bytes and
    // write 1024.
    for (std::size_t i = 0; i < count; ++i, triples += 3, table += 4) {
        table[0] = triples[2];
        table[1] = triples[1];
        table[2] = triples[0];
        table[3] = 0;
    }
}

void WriteInfoHeader(std::uint8_t* h, std::int32_t width, std::int32_t height, unsigned bits,
                     std::uint64_t imageSize, std::uint32_t colorsUsed) {
    // The fields not set below stay 0: the compression at 16 (0 means plain rows), the two
    // resolutions at 24 and 28, and the important colours at 36.
    std::memset(h, 0, kInfoHeaderSize);
    Put32(h, kInfoHeaderSize);
    Put32(h + 4, static_cast<std::uint32_t>(width));
    Put32(h + 8, static_cast<std::uint32_t>(height)); // positive: rows stored bottom-up
    Put16(h + 12, 1);
    Put16(h + 14, bits);
    Put32(h + 20, static_cast<std::uint32_t>(imageSize));
    Put32(h + 32, colorsUsed);
}

} // namespace

TPCXHeader TPCXHeader::Parse(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kSize> raw{};
    // Input shorter than the header leaves the rest of raw at 0, so empty data parses to
    // Manufacturer 0, which Supported refuses. The test keeps a null data pointer away from
    // memcpy.
    if (!bytes.empty()) std::memcpy(raw.data(), bytes.data(), std::min(bytes.size(), kSize));
    ByteReader r(raw, kInvalidBitmapText);
    TPCXHeader h;
    h.Manufacturer = r.U8();
    h.Version = r.U8();
    h.Encoding = r.U8();
    h.BitsPerPixel = r.U8();
    h.XMin = r.I16();
    h.YMin = r.I16();
    h.XMax = r.I16();
    h.YMax = r.I16();
    h.HRes = r.U16();
    h.VRes = r.U16();
    r.Read(h.ColorMap.data(), h.ColorMap.size());
    h.Reserved = r.U8();
    h.Planes = r.U8();
    h.BytesPerLine = r.I16();
    h.PaletteInfo = r.U16();
    return h;
}

std::vector<std::uint8_t> TDecoder::BuildInfo(TPCXSource& stream) {
    // 40 + 1024 = 1064 bytes for 256 colours, 40 + 64 = 104 for 16. The file header and the offset
    // of the rows are computed from this, so BuildInfo must run before either. The vector starts
    // zeroed, which is what a palette left unread relies on.
    FInfoSize = static_cast<std::uint16_t>(PaletteSize() + kInfoHeaderSize);
    std::vector<std::uint8_t> info(FInfoSize);
    FillInfoHeader(info.data());
    ReadPalette(stream, info.data());
    return info;
}

std::uint64_t TDecoder::ImageSize() const {
    // Widened before the multiplication, so the product is formed in 64 bits.
    return static_cast<std::uint64_t>(FRowStride) * static_cast<std::uint64_t>(FHeight);
}

void TDecoder::FillFileHeader(std::uint8_t* fileHeader) const {
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    Put32(fileHeader + 2, static_cast<std::uint32_t>(ImageSize() + FInfoSize + kFileHeaderSize));
    Put32(fileHeader + 6, 0);
    // Where the rows start: 14 + 1064 = 1078 with 256 colours, 14 + 104 = 118 with 16.
    Put32(fileHeader + 10, static_cast<std::uint32_t>(kFileHeaderSize + FInfoSize));
}

namespace {

// Computed in 32 bits from the signed fields, so no window can overflow.
std::int32_t WindowWidth(const TPCXHeader& h) {
    return std::int32_t(h.XMax) - h.XMin + 1;
}
// Both edges belong to the window: YMin 0 and YMax 479 give 480 rows. A YMax below YMin gives 0 or
// less, which SetGeometry refuses.
std::int32_t WindowHeight(const TPCXHeader& h) {
    return std::int32_t(h.YMax) - h.YMin + 1;
}

// Just these two layouts have a decoder. Recognise relies on this: once a header passes, the bit
// depth alone tells them apart.
bool Supported(const TPCXHeader& h) {
    return h.Manufacturer == 10 &&
           ((h.BitsPerPixel == 8 && h.Planes == 1) || (h.BitsPerPixel == 1 && h.Planes == 4));
}

// The header from the first bytes of the source, however few there are.
TPCXHeader HeaderOf(TPCXSource& source) {
    std::array<std::uint8_t, TPCXHeader::kSize> raw{};
    const std::size_t n = source.Read(0, raw.data(), raw.size());
    return TPCXHeader::Parse(std::span<const std::uint8_t>(raw).first(n));
}

} // namespace

// Checks the window and then stores it; on false the members keep their old values. bitsPerPixel
// is the depth of the BMP rows, pixelsPerByte that of the file's lines: with 16 colours a plane
// byte holds 8 pixels, so a width of 640 needs at least 80 bytes a plane.
bool TDecoder::SetGeometry(const TPCXHeader& header, int bitsPerPixel, std::int64_t pixelsPerByte) {
    std::int32_t width = WindowWidth(header);
    std::int32_t height = WindowHeight(header);
    std::int64_t bytesPerLine = header.BytesPerLine;
    // BytesPerLine is read as signed, so a stored value of 0x8000 or more is negative here and
    // refused.
    if (width <= 0 || height <= 0 || bytesPerLine <= 0) return false;
    if (bytesPerLine * pixelsPerByte < width) return false; // the lines cannot hold the width
    if (!FitsImageLimits(width, height, bitsPerPixel)) return false;
    FWidth = width;
    FHeight = height;
    // Rows of the picture's own width: that is the row length the BMP reader expects.
    FRowStride = static_cast<std::int32_t>(RowBytes(width, bitsPerPixel));
    return true;
}

// Gives the number of bytes delivered, fewer than n only when the data end first. FBytes may be
// just the head of a file of FSize bytes; a request that does not lie wholly inside it goes
// through the window instead.
std::size_t TPCXSource::Read(std::size_t offset, std::uint8_t* out, std::size_t n) {
    if (offset >= FSize) return 0;
    n = std::min(n, FSize - offset);
    if (offset + n <= FBytes.size()) {
        if (n) std::memcpy(out, FBytes.data() + offset, n);
        return n;
    }
    if (!FReadAt) return 0;
    std::size_t done = 0;
    while (done < n) {
        const std::size_t at = offset + done;
        // An empty window always fails this test, so the first read loads it. A new window starts
        // at the byte wanted, so reading forward loads each stretch once.
        if (at < FWindowAt || at >= FWindowAt + FWindow.size()) {
            // A file that shrank while read ends where its last read ended.
            FWindow.resize(kWindowSize);
            FWindow.resize((*FReadAt)(at, FWindow.data(), std::min(kWindowSize, FSize - at)));
            FWindowAt = at;
            if (FWindow.empty()) break;
        }
        // Takes what the window has from `at` on; a request running past its end goes round again
        // with a new window.
        const std::size_t k = std::min(n - done, FWindowAt + FWindow.size() - at);
        std::memcpy(out + done, FWindow.data() + (at - FWindowAt), k);
        done += k;
    }
    return done;
}

std::vector<std::uint8_t> TDecoder::Begin(TPCXSource& source) {
    std::vector<std::uint8_t> info = BuildInfo(source);
    // Reading the palette uses offsets of its own and leaves FSourcePos alone. A source shorter
    // than 128 bytes starts at its end, so the first fill delivers nothing and every line decodes
    // to zeros.
    FSourcePos = std::min(kPixelDataStart, source.Size());
    return info;
}

bool TDecoder::Decode(TPCXSource& source, const TPCXHeader& header,
                      std::vector<std::uint8_t>& output) {
    if (!SetUp(header)) return false;
    std::vector<std::uint8_t> info = Begin(source);
    FBitsOffset = static_cast<std::int32_t>(kFileHeaderSize + FInfoSize);
    // Zeroed because DecodeLines may stop early: the rows it does not reach keep colour index 0,
    // as does the padding of each row.
    output.assign(ImageSize() + FInfoSize + kFileHeaderSize, 0);
    FillFileHeader(output.data());
    std::memcpy(output.data() + kFileHeaderSize, info.data(), info.size());
    // The BMP rows are stored bottom-up; the first line of the data is the top row.
    const std::size_t used =
        PaletteSize() == 1024 ? std::size_t(FWidth) : (std::size_t(FWidth) + 1) / 2;
    DecodeLines(source, [&](std::int32_t y, const std::uint8_t* indices) {
        std::memcpy(output.data() + FBitsOffset +
                        std::size_t(FRowStride) * std::size_t(FHeight - 1 - y),
                    indices, used);
    });
    return true;
}

// Gives the colours Decode's BMP would show without building it; rows go into the bitmap top first
// here. Nothing is allocated for a header that SetUp refuses.
std::optional<Bitmap> TDecoder::DecodeDevice(TPCXSource& source, const TPCXHeader& header) {
    if (!SetUp(header)) return std::nullopt;
    std::vector<std::uint8_t> info = Begin(source);
    Bitmap picture(FWidth, FHeight, PixelFormat::Device);
    // Each colour index's device value, as drawing the indexed bitmap would store it.
    std::array<std::uint32_t, 256> value{};
    // A palette entry is 4 bytes: 1024 gives 256 colours, 64 gives 16.
    const int colours = PaletteSize() / 4;
    for (int i = 0; i < colours; ++i) {
        const std::uint8_t* e = info.data() + kInfoHeaderSize + 4 * i;
        value[std::size_t(i)] = picture.PixelValue(RGB(e[2], e[1], e[0])) & 0xFFFFFF;
    }
    const std::size_t stride = picture.RowStride();
    const std::size_t width = static_cast<std::size_t>(FWidth);
    std::int32_t rows = 0;
    if (colours == 256) {
        rows = DecodeLines(source, [&](std::int32_t y, const std::uint8_t* indices) {
            std::uint8_t* out = picture.Bits() + stride * std::size_t(y);
            for (std::size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, &value[indices[x]], 4);
        });
    } else {
        // Two pixels a packed byte: one table lookup gives both.
        std::array<std::uint64_t, 256> pair{};
        // The left pixel is the high nibble and goes into the low half, which a little-endian
        // machine stores first: byte 0x1F writes value[1] and then value[15].
        for (unsigned b = 0; b < 256; ++b)
            pair[b] = value[b >> 4] | (std::uint64_t(value[b & 15]) << 32);
        rows = DecodeLines(source, [&](std::int32_t y, const std::uint8_t* indices) {
            std::uint8_t* out = picture.Bits() + stride * std::size_t(y);
            for (std::size_t x = 0; x + 1 < width; x += 2)
                std::memcpy(out + 4 * x, &pair[indices[x / 2]], 8);
            // The loop above stops before an unpaired last pixel, as 8 bytes there would run past
            // the row's pixels. For a width of 5 it handles x = 0 and 2, and pixel 4 comes from
            // the high nibble of byte 2.
            if (width & 1) std::memcpy(out + 4 * (width - 1), &value[indices[width / 2] >> 4], 4);
        });
    }
    // Rows the data did not reach get colour 0, matching the zeroed rows of Decode.
    for (std::int32_t y = rows; y < FHeight; ++y) {
        std::uint8_t* out = picture.Bits() + stride * std::size_t(y);
        for (std::size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, &value[0], 4);
    }
    return picture;
}

std::int32_t
TDecoder::DecodeLines(TPCXSource& source,
                      const std::function<void(std::int32_t, const std::uint8_t*)>& row) {
    for (std::int32_t y = 0; y < FHeight; ++y) {
        row(y, NextLine(source));
        if (FExhausted) return y + 1;
    }
    return FHeight;
}

void TDecoder::Fill(TPCXSource& source) {
    std::size_t n = source.Read(FSourcePos, FBuffer.data(), kBufferSize);
    FSourcePos += n;
    FBufferLen = static_cast<std::int32_t>(n);
}

// Expands one line of exactly `count` bytes. A byte below 0xC0 stands for itself; otherwise its
// low six bits say how often the next byte repeats, so C5 07 gives five bytes of 07, and a value
// of 0xC0 or more has to be stored as a run, C1 C8 for a single C8.
void TDecoder::DecodeLine(TPCXSource& source, int count, std::uint8_t* line) {
    // A line starts at position 0 only while no byte has been taken, because a refill inside
    // `next` is followed at once by taking one.
    if (FBufferPos == 0) Fill(source);
    // A fill delivers fewer than 1024 bytes only at the end of the source, so a position at the
    // delivered length below 1024 means the data is exhausted.
    auto next = [&](std::uint8_t& b) {
        if (FBufferPos == kBufferSize) {
            Fill(source);
            FBufferPos = 0;
        }
        if (FBufferPos >= FBufferLen) {
            FExhausted = true;
            return false;
        }
        b = FBuffer[static_cast<std::size_t>(FBufferPos++)];
        return true;
    };
    int written = 0;
    // While a byte and its possible run value both lie in the buffer, no refill can be due.
    {
        const std::uint8_t* buf = FBuffer.data();
        std::int32_t pos = FBufferPos;
        // pos < safe means pos + 1 is also delivered: of 1024 bytes the last start is 1022. An
        // empty buffer gives -1, and the loop is skipped.
        const std::int32_t safe = FBufferLen - 1;
        while (written < count && pos < safe) {
            std::uint8_t b = buf[pos++];
            if (b < 0xC0) {
                line[written++] = b;
                continue;
            }
            std::uint8_t v = buf[pos++];
            // The run is 0 to 63 long, cut to the room left: with 318 of 320 bytes written, a run
            // of 5 writes 2. A length of 0 writes nothing but still uses up its value byte.
            int n = std::min(b - 0xC0, count - written);
            std::memset(line + written, v, static_cast<std::size_t>(n));
            written += n;
        }
        FBufferPos = pos;
    }
    // Finishes what the fast loop cannot: the last byte of a buffer, a run whose length byte is at
    // 1023 and whose value opens the next fill, and the end of the data.
    while (written < count) {
        std::uint8_t b;
        if (!next(b)) break;
        if (b < 0xC0) {
            line[written++] = b;
            continue;
        }
        std::uint8_t v;
        if (!next(v)) break;
        // The part of a run beyond the line would be discarded: the next line starts afresh.
        int n = std::min(b - 0xC0, count - written);
        std::memset(line + written, v, static_cast<std::size_t>(n));
        written += n;
    }
    // The line buffer is reused, so without this a cut line would show the end of the line before
    // it.
    if (written < count) std::memset(line + written, 0, static_cast<std::size_t>(count - written));
}

void TDecoder256::FillInfoHeader(std::uint8_t* header) {
    WriteInfoHeader(header, FWidth, FHeight, 8, ImageSize(), 256);
}

void TDecoder256::ReadPalette(TPCXSource& stream, std::uint8_t* info) {
    // Without the marker the table stays as it is: all black.
    if (stream.Size() < kTrailingPalette) return;
    std::array<std::uint8_t, kTrailingPalette> tail;
    // The palette is taken from the end of the source, wherever the pixel data stop. A short read
    // leaves part of tail unset, so it counts as no palette.
    if (stream.Read(stream.Size() - kTrailingPalette, tail.data(), tail.size()) != tail.size())
        return;
    if (tail[0] != kPaletteMarker) return;
    ConvertTriples(tail.data() + 1, 256, info + kInfoHeaderSize);
}

bool TDecoder256::SetUp(const TPCXHeader& header) {
    if (!SetGeometry(header, 8, 1)) return false;
    // SetGeometry has made sure that BytesPerLine is positive and at least FWidth, so the line
    // holds every pixel that is read from it.
    FLine.resize(static_cast<std::size_t>(header.BytesPerLine));
    return true;
}

// Decodes the full BytesPerLine, padding included, so that the next line starts at the right byte.
// The pointer's contents last until the next call.
const std::uint8_t* TDecoder256::NextLine(TPCXSource& source) {
    DecodeLine(source, static_cast<int>(FLine.size()), FLine.data());
    return FLine.data();
}

void TDecoder16::FillInfoHeader(std::uint8_t* header) {
    // 0 colours used means the full table for the depth, 16 entries at 4 bits.
    WriteInfoHeader(header, FWidth, FHeight, 4, ImageSize(), 0);
}

void TDecoder16::ReadPalette(TPCXSource& stream, std::uint8_t* info) {
    // The header's colour map, whatever its version byte says.
    TPCXHeader h = HeaderOf(stream);
    ConvertTriples(h.ColorMap.data(), 16, info + kInfoHeaderSize);
}

bool TDecoder16::SetUp(const TPCXHeader& header) {
    if (!SetGeometry(header, 4, 8)) return false;
    FBytesPerPlane = header.BytesPerLine;
    FPlanes.resize(4 * static_cast<std::size_t>(FBytesPerPlane));
    // Same size in both forms: 8 pixels take one byte in each of 4 planes, or 4 bytes of two
    // pixels each. A plane line of 80 bytes gives 320 packed bytes for 640 pixels.
    FPacked.resize(FPlanes.size());
    return true;
}

const std::uint8_t* TDecoder16::NextLine(TPCXSource& source) {
    // The four planes of a row are decoded as one line, so a run may cross from one plane into the
    // next.
    DecodeLine(source, static_cast<int>(FPlanes.size()), FPlanes.data());
    const int columns = (FWidth + 7) / 8; // plane bytes that hold pixels of the picture
    const std::uint8_t* p0 = FPlanes.data();
    const std::uint8_t* p1 = p0 + FBytesPerPlane;
    const std::uint8_t* p2 = p1 + FBytesPerPlane;
    const std::uint8_t* p3 = p2 + FBytesPerPlane;
    // Plane 0 is the least significant bit of a colour index; the left pixel of a pair goes to
    // the high nibble.
    for (int c = 0; c < columns; ++c) {
        unsigned a = p0[c], b = p1[c], d = p2[c], e = p3[c];
        std::uint8_t* out = FPacked.data() + 4 * c;
        for (int j = 0; j < 4; ++j) {
            // Each pass takes the top two bits of every plane: bit 7 for the left pixel, bit 6 for
            // the right. With a = 0x80, b = 0x40 and the others 0 the result is 0x12, colours 1
            // and 2. The shifts below bring up the next two bits, and the masks drop what moves
            // past bit 7.
            out[j] = static_cast<std::uint8_t>(
                ((a >> 3) & 0x10) | ((b >> 2) & 0x20) | ((d >> 1) & 0x40) | (e & 0x80) |
                ((a >> 6) & 0x01) | ((b >> 5) & 0x02) | ((d >> 4) & 0x04) | ((e >> 3) & 0x08));
            a <<= 2;
            b <<= 2;
            d <<= 2;
            e <<= 2;
        }
    }
    if (FWidth & 1) FPacked[std::size_t(FWidth) / 2] &= 0xF0; // the pixel beyond the width
    return FPacked.data();
}

// Also leaves the header in FHeader, which the callers pass on to the decoder. Null means no
// decoder fits, and FIs256 then keeps its old value.
std::unique_ptr<TDecoder> TPCXBitmap::Recognise(TPCXSource& source) {
    FHeader = HeaderOf(source);
    if (!Supported(FHeader)) return nullptr;
    FIs256 = FHeader.BitsPerPixel == 8;
    if (FIs256) return std::make_unique<TDecoder256>();
    return std::make_unique<TDecoder16>();
}

std::optional<std::vector<std::uint8_t>>
TPCXBitmap::ConvertPcx(std::span<const std::uint8_t> bytes) {
    TPCXSource source(bytes);
    std::unique_ptr<TDecoder> decoder = Recognise(source);
    if (!decoder) return std::nullopt;
    std::vector<std::uint8_t> output;
    // A header that is recognised but has an unusable size ends the same way as data that are no
    // PCX.
    if (!decoder->Decode(source, FHeader, output)) return std::nullopt;
    return output;
}

std::optional<Bitmap> TPCXBitmap::DecodeDevice(TPCXSource& source) {
    std::unique_ptr<TDecoder> decoder = Recognise(source);
    if (!decoder) return std::nullopt;
    return decoder->DecodeDevice(source, FHeader);
}

std::optional<std::array<std::int32_t, 2>>
TPCXBitmap::WindowSize(std::span<const std::uint8_t> bytes) {
    TPCXHeader h = TPCXHeader::Parse(bytes.first(std::min(bytes.size(), TPCXHeader::kSize)));
    if (!Supported(h)) return std::nullopt;
    // Straight from the header without SetGeometry's checks, so either value can be 0 or negative.
    return std::array<std::int32_t, 2>{WindowWidth(h), WindowHeight(h)};
}

void TPCXBitmap::LoadFromStream(std::span<const std::uint8_t> bytes) {
    // Unconverted data go to the BMP reader as they are, so a BMP under a PCX name loads too.
    if (auto image = ConvertPcx(bytes))
        FPicture.LoadFromStream(*image);
    else
        FPicture.LoadFromStream(bytes);
}

namespace {

// A window too large for the device picture is refused before anything is decoded.
void CheckOpenedSize(TPCXSource& source) {
    const TPCXHeader h = HeaderOf(source);
    // Tested at the device depth because SetGeometry tests the 8 or 4 bits of the BMP rows, while
    // DecodeDevice makes a larger bitmap. An empty or negative window passes here and is left to
    // SetGeometry.
    if (Supported(h) && WindowWidth(h) > 0 && WindowHeight(h) > 0 &&
        !FitsImageLimits(WindowWidth(h), WindowHeight(h), BitsPerPixel(PixelFormat::Device)))
        throw Error(kInvalidBitmapText);
}

// A picture the BMP reader gave, drawn over a white device picture.
Bitmap OverWhite(const Bitmap& picture) {
    return DrawOverWhite(
        picture.Width(), picture.Height(),
        [&](Bitmap& target) { Canvas(target).Draw(0, 0, picture); }, true);
}

} // namespace

Bitmap DecodePcx(std::span<const std::uint8_t> bytes, const DisplayFacts&) {
    TPCXSource source(bytes);
    CheckOpenedSize(source);
    TPCXBitmap pcx;
    // This fails on the same headers as ConvertPcx, so LoadFromStream below passes the bytes on to
    // the BMP reader.
    if (auto picture = pcx.DecodeDevice(source)) return std::move(*picture);
    // No PCX that decodes: the BMP reader decides.
    pcx.LoadFromStream(bytes);
    return OverWhite(pcx.Picture());
}

std::optional<Bitmap> DecodePcxRows(std::span<const std::uint8_t> head, std::size_t fileSize,
                                    const FileReadAt& readAt, const DisplayFacts&) {
    // The bytes in head serve the reads that lie inside them; others go through readAt.
    TPCXSource source(head, fileSize, readAt);
    CheckOpenedSize(source);
    TPCXBitmap pcx;
    if (auto picture = pcx.DecodeDevice(source)) return picture;
    // BMP data, as every ".pcx" the editor saves holds: its rows read straight into the bitmap.
    if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M')
        if (auto picture = LoadBmpRows(head, fileSize, readAt)) return OverWhite(*picture);
    // Neither form could be read by rows; the caller gets no picture and no exception from here.
    return std::nullopt;
}

} // namespace rasto
