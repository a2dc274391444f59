// PCX reading: TPCXBitmap turns PCX data into a complete BMP file image in memory and lets the
// bitmap's own BMP reader load it.
//
// Understood kinds: 256 colours (8 bits per pixel, one plane, palette in the 769 bytes at the end
// of the file, after the marker byte 12) and 16 colours (1 bit per pixel, four planes, palette in
// the header). Anything else, a wrong manufacturer byte included, is loaded as a BMP file from its
// first byte, so a BMP under a ".pcx" name loads, and fails with "Bitmap image is not valid" when
// it is no BMP either. There is no PCX writer: a ".pcx" name holds BMP data.
//
// The pixel data is run-length decoded through a 1024-byte buffer that carries over from line to
// line. A run is cut at the end of its line. Each BMP row holds the picture's own width; decoded
// bytes beyond the width are skipped. Hostile files: a window with XMax < XMin or YMax < YMin,
// bytes per line of 0 or less or too few for the width, or a picture over the bitmap limits is
// not valid; data that ends before the last line is complete is completed with zero bytes; a
// missing palette marker gives an all-black colour table. Every read is bounds-checked.
#pragma once

#include "Codec.h"
#include "raster/Bitmap.h"
#include "raster/ByteReader.h"

#include <array>
#include <cstdint>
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

// The state of one conversion of PCX data into a BMP file image.
class TDecoder {
public:
    TDecoder() = default;
    virtual ~TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // The 40-byte info header followed by the colour table.
    virtual std::vector<std::uint8_t> BuildInfo(ByteReader& stream);
    virtual void FillInfoHeader(std::uint8_t* header) = 0;
    virtual void ReadPalette(ByteReader& stream, std::uint8_t* info) = 0;
    virtual int PaletteSize() const = 0;
    // True with the BMP image in output; false when the header describes no picture that can be
    // made.
    virtual bool Decode(ByteReader& source, const TPCXHeader& header,
                        std::vector<std::uint8_t>& output) = 0;

protected:
    static constexpr int kBufferSize = 1024;

    std::int32_t FHeight = 0;
    std::int32_t FWidth = 0;
    std::int32_t FRowStride = -1;
    std::array<std::uint8_t, kBufferSize> FBuffer{};
    std::int32_t FBufferPos = 0;
    std::int32_t FBufferLen = 0; // bytes the last fill delivered
    bool FExhausted = false;     // the source has no more pixel data
    std::uint16_t FInfoSize = 0;
    std::int32_t FBitsOffset = 0;

    // Run-length decodes `count` bytes into line (runs past count are cut there); once the
    // source is exhausted the rest is zero and FExhausted is set.
    void DecodeLine(ByteReader& source, int count, std::uint8_t* line);
    void FillFileHeader(std::uint8_t* fileHeader) const;
    std::uint64_t ImageSize() const;
    // Sets FWidth, FHeight and FRowStride; false for geometry no picture can have.
    bool SetGeometry(const TPCXHeader& header, int bitsPerPixel, std::int64_t pixelsPerLine);
    // What both kinds do before their lines: headers written, output sized, source at the pixel
    // data.
    void BeginOutput(ByteReader& source, std::vector<std::uint8_t>& output);

private:
    void Fill(ByteReader& source);
};

class TDecoder256 : public TDecoder {
public:
    void FillInfoHeader(std::uint8_t* header) override;
    void ReadPalette(ByteReader& stream, std::uint8_t* info) override;
    int PaletteSize() const override { return 1024; }
    bool Decode(ByteReader& source, const TPCXHeader& header,
                std::vector<std::uint8_t>& output) override;
};

class TDecoder16 : public TDecoder {
public:
    void FillInfoHeader(std::uint8_t* header) override;
    void ReadPalette(ByteReader& stream, std::uint8_t* info) override;
    int PaletteSize() const override { return 64; }
    bool Decode(ByteReader& source, const TPCXHeader& header,
                std::vector<std::uint8_t>& output) override;
};

// The reader of one PCX file; the picture it read stays in Picture().
class TPCXBitmap {
public:
    // The window's width and height when the header is that of a supported PCX: what the
    // picture's size will be if it decodes.
    static std::optional<std::array<std::int32_t, 2>>
    WindowSize(std::span<const std::uint8_t> bytes);

    // A PCX or, failing that, a BMP stream into Picture(). Throws Error("Bitmap image is not
    // valid") and leaves Picture() as it was.
    void LoadFromStream(std::span<const std::uint8_t> bytes);
    // The BMP file image of a supported PCX, or none.
    std::optional<std::vector<std::uint8_t>> ConvertPcx(std::span<const std::uint8_t> bytes);

    const Bitmap& Picture() const { return FPicture; }
    Bitmap TakePicture() { return std::move(FPicture); }

private:
    TPCXHeader FHeader;
    bool FIs256 = false;
    Bitmap FPicture;
};

// A ".pcx" file as a document opens it: the picture read as above, in the device format. A window
// too large for that picture is refused before anything is decoded.
Bitmap DecodePcx(std::span<const std::uint8_t> bytes, const DisplayFacts& display);

} // namespace rasto
