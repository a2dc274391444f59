// PCX reading. A ".pcx" file opens as a device picture: each line is run-length decoded and
// written through the colour table straight into its row of the picture, the file read in order
// through a SourceWindow (bytes in memory where they stand, a file a window at a time).
//
// Understood kinds: 256 colours (8 bits per pixel, one plane, palette in the 769 bytes at the end
// of the file, after the marker byte 12) and 16 colours (1 bit per pixel, four planes, palette in
// the header). Anything else, a wrong manufacturer byte included, is read by the bitmap's BMP
// reader from its first byte and drawn over white, so a BMP under a ".pcx" name opens, and fails
// with "Bitmap image is not valid" when it is no BMP either. There is no PCX writer: a ".pcx"
// name holds BMP data.
//
// The pixel data is run-length decoded through a 1024-byte buffer that carries over from line to
// line. A run is cut at the end of its line, and decoded bytes beyond the picture's width are
// skipped. Hostile files: a window with XMax < XMin or YMax < YMin, bytes per line of 0 or less
// or too few for the width is not valid, and a window too large for the device picture is
// refused for its size (kTooLargeText), before anything is decoded; data that ends before the last
// line is complete is completed with zero bytes (colour index 0); a missing palette marker gives an
// all-black colour table. Every read is bounds-checked.
#pragma once

#include "Codec.h"
#include "raster/Bitmap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace rasto {

// The first 70 bytes of the 128-byte PCX header, little-endian.
struct TPCXHeader {
    std::uint8_t Manufacturer = 0; // 10
    std::uint8_t Version = 0;
    std::uint8_t Encoding = 0;
    std::uint8_t BitsPerPixel = 0;
    std::int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    std::uint16_t HRes = 0, VRes = 0;
    std::array<std::uint8_t, 48> ColorMap{}; // 16 triples red, green, blue
    std::uint8_t Reserved = 0;
    std::uint8_t Planes = 0;
    std::int16_t BytesPerLine = 0; // per plane
    std::uint16_t PaletteInfo = 0;

    static constexpr std::size_t kSize = 70;
    // From up to 70 bytes; fields beyond a short input stay zero.
    static TPCXHeader Parse(std::span<const std::uint8_t> bytes);
};

// A colour table: the colour of each index, black past the file's table.
using TPCXColors = std::array<TColor, 256>;

// The state of one decoding of PCX data into the device picture a document opens with.
class TDecoder {
public:
    TDecoder() = default;
    virtual ~TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // The file's colour table into the first PaletteSize() entries of colors.
    virtual void ReadPalette(SourceWindow& stream, const TPCXHeader& header,
                             TPCXColors& colors) = 0;
    virtual int PaletteSize() const = 0;
    // The picture of the data: each line written through the colour table straight into its
    // device row, the rows the data does not reach colour index 0. Throws Error("Bitmap image is
    // not valid") when the header describes no picture that can be made, Error(kTooLargeText)
    // when its window is past `limits`.
    Bitmap DecodeDevice(SourceWindow& source, const TPCXHeader& header,
                        const PictureLimits& limits);

protected:
    static constexpr int kBufferSize = 1024;

    std::int32_t FHeight = 0;
    std::int32_t FWidth = 0;
    std::int32_t FRowStride = 0; // of the device picture
    PictureLimits FLimits;
    std::array<std::uint8_t, kBufferSize> FBuffer{};
    std::int32_t FBufferPos = 0;
    std::int32_t FBufferLen = 0; // bytes the last fill delivered
    std::size_t FSourcePos = 0;  // where the next fill reads
    bool FExhausted = false;     // the source has no more pixel data

    // Run-length decodes `count` bytes into line (runs past count are cut there); once the
    // source is exhausted the rest is zero and FExhausted is set.
    void DecodeLine(SourceWindow& source, int count, std::uint8_t* line);
    // Sets FWidth, FHeight and FRowStride; throws for geometry no picture can have.
    void SetGeometry(const TPCXHeader& header, std::int64_t pixelsPerByte);
    // The geometry and line buffers of the kind; throws for geometry no picture can have.
    virtual void SetUp(const TPCXHeader& header) = 0;
    // Decodes the next line and gives its colour indices: a byte a pixel, or two pixels a byte
    // with the left one in the high nibble.
    virtual const std::uint8_t* NextLine(SourceWindow& source) = 0;

private:
    void Fill(SourceWindow& source);
    // Hands the lines to `row`, top row first, until the data is exhausted (that line completed
    // with zeros); returns how many it handed.
    std::int32_t DecodeLines(SourceWindow& source,
                             const std::function<void(std::int32_t, const std::uint8_t*)>& row);
};

class TDecoder256 : public TDecoder {
public:
    void ReadPalette(SourceWindow& stream, const TPCXHeader& header, TPCXColors& colors) override;
    int PaletteSize() const override { return 256; }

protected:
    void SetUp(const TPCXHeader& header) override;
    const std::uint8_t* NextLine(SourceWindow& source) override;

private:
    std::vector<std::uint8_t> FLine;
};

class TDecoder16 : public TDecoder {
public:
    void ReadPalette(SourceWindow& stream, const TPCXHeader& header, TPCXColors& colors) override;
    int PaletteSize() const override { return 16; }

protected:
    void SetUp(const TPCXHeader& header) override;
    const std::uint8_t* NextLine(SourceWindow& source) override;

private:
    int FBytesPerPlane = 0;
    std::vector<std::uint8_t> FPlanes;
    std::vector<std::uint8_t> FPacked;
};

// The reader of one PCX file.
class TPCXBitmap {
public:
    // The device picture of a supported PCX, as TDecoder::DecodeDevice gives it, the source read
    // display.WindowBytes at a time within display.Limits; none when the source is no supported
    // PCX (the BMP reader then decides).
    std::optional<Bitmap> DecodeDevice(const ByteSource& source, const DisplayFacts& display);

private:
    TPCXHeader FHeader;
    bool FIs256 = false;

    // The decoder of a supported PCX, FHeader and FIs256 set; none for any other source.
    std::unique_ptr<TDecoder> Recognise(const ByteSource& source);
};

// A ".pcx" file as a document opens it: the picture read as above, in the device format.
Bitmap DecodePcx(const ByteSource& source, const DisplayFacts& display);

} // namespace rasto
