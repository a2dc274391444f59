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

constexpr std::size_t kPixelDataStart = 128;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::size_t kTrailingPalette = 769; // the marker and 256 triples

// Red, green, blue triples into a colour table.
void ReadTriples(const std::uint8_t* triples, std::size_t count, TPCXColors& colors) {
    for (std::size_t i = 0; i < count; ++i, triples += 3)
        colors[i] = RGB(triples[0], triples[1], triples[2]);
}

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

void TDecoder::SetGeometry(const TPCXHeader& header, std::int64_t pixelsPerByte) {
    std::int32_t width = WindowWidth(header);
    std::int32_t height = WindowHeight(header);
    std::int64_t bytesPerLine = header.BytesPerLine;
    if (width <= 0 || height <= 0 || bytesPerLine <= 0) throw Error(kInvalidBitmapText);
    if (bytesPerLine * pixelsPerByte < width) throw Error(kInvalidBitmapText); // lines too short
    // The window becomes a device picture: refused before anything of that size is allocated.
    if (!FLimits.Fits(width, height, BitsPerPixel(PixelFormat::Device))) throw Error(kTooLargeText);
    FWidth = width;
    FHeight = height;
    FRowStride = static_cast<std::int32_t>(RowBytes(width, BitsPerPixel(PixelFormat::Device)));
}

Bitmap TDecoder::DecodeDevice(SourceWindow& source, const TPCXHeader& header,
                              const PictureLimits& limits) {
    FLimits = limits;
    SetUp(header);
    TPCXColors colors{};
    ReadPalette(source, header, colors);
    FSourcePos = std::min(kPixelDataStart, source.Size());
    Bitmap picture(FWidth, FHeight, PixelFormat::Device);
    // Each colour index's device value, as drawing the picture of its indices would store it.
    std::array<std::uint32_t, 256> value{};
    for (int i = 0; i < PaletteSize(); ++i)
        value[std::size_t(i)] = picture.PixelValue(colors[std::size_t(i)]) & 0xFFFFFF;
    const std::size_t stride = static_cast<std::size_t>(FRowStride);
    const std::size_t width = static_cast<std::size_t>(FWidth);
    std::int32_t rows = 0;
    if (PaletteSize() == 256) {
        rows = DecodeLines(source, [&](std::int32_t y, const std::uint8_t* indices) {
            std::uint8_t* out = picture.Bits() + stride * std::size_t(y);
            for (std::size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, &value[indices[x]], 4);
        });
    } else {
        // Two pixels a packed byte: one table lookup gives both.
        std::array<std::uint64_t, 256> pair{};
        for (unsigned b = 0; b < 256; ++b)
            pair[b] = value[b >> 4] | (std::uint64_t(value[b & 15]) << 32);
        rows = DecodeLines(source, [&](std::int32_t y, const std::uint8_t* indices) {
            std::uint8_t* out = picture.Bits() + stride * std::size_t(y);
            for (std::size_t x = 0; x + 1 < width; x += 2)
                std::memcpy(out + 4 * x, &pair[indices[x / 2]], 8);
            if (width & 1) std::memcpy(out + 4 * (width - 1), &value[indices[width / 2] >> 4], 4);
        });
    }
    for (std::int32_t y = rows; y < FHeight; ++y) {
        std::uint8_t* out = picture.Bits() + stride * std::size_t(y);
        for (std::size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, &value[0], 4);
    }
    return picture;
}

std::int32_t
TDecoder::DecodeLines(SourceWindow& source,
                      const std::function<void(std::int32_t, const std::uint8_t*)>& row) {
    for (std::int32_t y = 0; y < FHeight; ++y) {
        row(y, NextLine(source));
        if (FExhausted) return y + 1;
    }
    return FHeight;
}

void TDecoder::Fill(SourceWindow& source) {
    std::size_t n = source.Read(FSourcePos, FBuffer.data(), kBufferSize);
    FSourcePos += n;
    FBufferLen = static_cast<std::int32_t>(n);
}

void TDecoder::DecodeLine(SourceWindow& source, int count, std::uint8_t* line) {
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
        const std::int32_t safe = FBufferLen - 1;
        while (written < count && pos < safe) {
            std::uint8_t b = buf[pos++];
            if (b < 0xC0) {
                line[written++] = b;
                continue;
            }
            std::uint8_t v = buf[pos++];
            int n = std::min(b - 0xC0, count - written);
            std::memset(line + written, v, static_cast<std::size_t>(n));
            written += n;
        }
        FBufferPos = pos;
    }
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
    if (written < count) std::memset(line + written, 0, static_cast<std::size_t>(count - written));
}

void TDecoder256::ReadPalette(SourceWindow& stream, const TPCXHeader&, TPCXColors& colors) {
    // Without the marker the table stays as it is: all black.
    if (stream.Size() < kTrailingPalette) return;
    std::array<std::uint8_t, kTrailingPalette> tail;
    if (stream.Read(stream.Size() - kTrailingPalette, tail.data(), tail.size()) != tail.size())
        return;
    if (tail[0] != kPaletteMarker) return;
    ReadTriples(tail.data() + 1, 256, colors);
}

void TDecoder256::SetUp(const TPCXHeader& header) {
    SetGeometry(header, 1);
    FLine.resize(static_cast<std::size_t>(header.BytesPerLine));
}

const std::uint8_t* TDecoder256::NextLine(SourceWindow& source) {
    DecodeLine(source, static_cast<int>(FLine.size()), FLine.data());
    return FLine.data();
}

void TDecoder16::ReadPalette(SourceWindow&, const TPCXHeader& header, TPCXColors& colors) {
    // The header's colour map, whatever its version byte says.
    ReadTriples(header.ColorMap.data(), 16, colors);
}

void TDecoder16::SetUp(const TPCXHeader& header) {
    SetGeometry(header, 8);
    FBytesPerPlane = header.BytesPerLine;
    FPlanes.resize(4 * static_cast<std::size_t>(FBytesPerPlane));
    FPacked.resize(FPlanes.size());
}

const std::uint8_t* TDecoder16::NextLine(SourceWindow& source) {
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

std::unique_ptr<TDecoder> TPCXBitmap::Recognise(const ByteSource& source) {
    FHeader = TPCXHeader::Parse(source.Start()); // however few bytes there are
    if (!Supported(FHeader)) return nullptr;
    FIs256 = FHeader.BitsPerPixel == 8;
    if (FIs256) return std::make_unique<TDecoder256>();
    return std::make_unique<TDecoder16>();
}

std::optional<Bitmap> TPCXBitmap::DecodeDevice(const ByteSource& source,
                                               const DisplayFacts& display) {
    std::unique_ptr<TDecoder> decoder = Recognise(source);
    if (!decoder) return std::nullopt;
    SourceWindow window(source, display.WindowBytes);
    return decoder->DecodeDevice(window, FHeader, display.Limits);
}

Bitmap DecodePcx(const ByteSource& source, const DisplayFacts& display) {
    TPCXBitmap pcx;
    if (auto picture = pcx.DecodeDevice(source, display)) return std::move(*picture);
    // No PCX: BMP data, as every ".pcx" the editor saves holds, drawn over a white device picture.
    const Bitmap picture = ReadBmp(source, display.Limits);
    return DrawOverWhite(
        picture.Width(), picture.Height(),
        [&](Bitmap& target) { Canvas(target).Draw(0, 0, picture); }, Covers::EveryPixel,
        display.Limits);
}

} // namespace rasto
