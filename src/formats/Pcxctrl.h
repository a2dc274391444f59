// PCX reading. TPCXBitmap turns PCX data into a complete BMP file image in memory and lets the
// bitmap's own BMP reader load it. A document opening a PCX gets the same pixels without that
// image: each line is decoded and written through the colour table straight into the device
// picture (DecodePcx), and a large file is read a window at a time (DecodePcxRows).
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

// Where a decoder's bytes come from: a whole file in memory, or a file read a piece at a time.
// Reads past the end deliver nothing.
class TPCXSource {
public:
    explicit TPCXSource(std::span<const std::uint8_t> bytes) : FBytes(bytes), FSize(bytes.size()) {}
    // `head` holds the file's first bytes; the rest comes through readAt, a window at a time.
    TPCXSource(std::span<const std::uint8_t> head, std::size_t size, const FileReadAt& readAt)
        : FBytes(head), FSize(size), FReadAt(&readAt) {}

    std::size_t Size() const { return FSize; }
    // Up to n bytes from offset into out; how many there were.
    std::size_t Read(std::size_t offset, std::uint8_t* out, std::size_t n);

private:
    static constexpr std::size_t kWindowSize = 64 * 1024;

    std::span<const std::uint8_t> FBytes;
    std::size_t FSize;
    const FileReadAt* FReadAt = nullptr;
    std::vector<std::uint8_t> FWindow;
    std::size_t FWindowAt = 0;
};

// The state of one conversion of PCX data: into a BMP file image, or straight into the device
// picture a document opens with.
class TDecoder {
public:
    TDecoder() = default;
    virtual ~TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // The 40-byte info header followed by the colour table.
    virtual std::vector<std::uint8_t> BuildInfo(TPCXSource& stream);
    virtual void FillInfoHeader(std::uint8_t* header) = 0;
    virtual void ReadPalette(TPCXSource& stream, std::uint8_t* info) = 0;
    virtual int PaletteSize() const = 0;
    // True with the BMP image in output; false when the header describes no picture that can be
    // made.
    bool Decode(TPCXSource& source, const TPCXHeader& header, std::vector<std::uint8_t>& output);
    // The picture that the BMP image's bitmap drawn onto a device picture gives, each line
    // written through the colour table straight into its device row; none when the header
    // describes no picture that can be made.
    std::optional<Bitmap> DecodeDevice(TPCXSource& source, const TPCXHeader& header);

protected:
    static constexpr int kBufferSize = 1024;

    std::int32_t FHeight = 0;
    std::int32_t FWidth = 0;
    std::int32_t FRowStride = -1;
    std::array<std::uint8_t, kBufferSize> FBuffer{};
    std::int32_t FBufferPos = 0;
    std::int32_t FBufferLen = 0; // bytes the last fill delivered
    std::size_t FSourcePos = 0;  // where the next fill reads
    bool FExhausted = false;     // the source has no more pixel data
    std::uint16_t FInfoSize = 0;
    std::int32_t FBitsOffset = 0;

    // Run-length decodes `count` bytes into line (runs past count are cut there); once the
    // source is exhausted the rest is zero and FExhausted is set.
    void DecodeLine(TPCXSource& source, int count, std::uint8_t* line);
    void FillFileHeader(std::uint8_t* fileHeader) const;
    std::uint64_t ImageSize() const;
    // Sets FWidth, FHeight and FRowStride; false for geometry no picture can have.
    bool SetGeometry(const TPCXHeader& header, int bitsPerPixel, std::int64_t pixelsPerByte);
    // The geometry and line buffers of the kind; false for geometry no picture can have.
    virtual bool SetUp(const TPCXHeader& header) = 0;
    // Decodes the next line and gives its colour indices as a BMP row holds them: a byte a
    // pixel, or two pixels a byte with the left one in the high nibble.
    virtual const std::uint8_t* NextLine(TPCXSource& source) = 0;

private:
    void Fill(TPCXSource& source);
    // The colour table read and the source set at the pixel data.
    std::vector<std::uint8_t> Begin(TPCXSource& source);
    // Hands the lines to `row`, top row first, until the data is exhausted (that line completed
    // with zeros); returns how many it handed. The rows below are colour index 0.
    std::int32_t DecodeLines(TPCXSource& source,
                             const std::function<void(std::int32_t, const std::uint8_t*)>& row);
};

class TDecoder256 : public TDecoder {
public:
    void FillInfoHeader(std::uint8_t* header) override;
    void ReadPalette(TPCXSource& stream, std::uint8_t* info) override;
    int PaletteSize() const override { return 1024; }

protected:
    bool SetUp(const TPCXHeader& header) override;
    const std::uint8_t* NextLine(TPCXSource& source) override;

private:
    std::vector<std::uint8_t> FLine;
};

class TDecoder16 : public TDecoder {
public:
    void FillInfoHeader(std::uint8_t* header) override;
    void ReadPalette(TPCXSource& stream, std::uint8_t* info) override;
    int PaletteSize() const override { return 64; }

protected:
    bool SetUp(const TPCXHeader& header) override;
    const std::uint8_t* NextLine(TPCXSource& source) override;

private:
    int FBytesPerPlane = 0;
    std::vector<std::uint8_t> FPlanes;
    std::vector<std::uint8_t> FPacked;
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
    // What LoadFromStream and drawing Picture() onto a device picture give, decoded line by line
    // straight into the device picture; none when the source is no supported PCX (the BMP reader
    // then decides). Picture() stays as it was.
    std::optional<Bitmap> DecodeDevice(TPCXSource& source);

    const Bitmap& Picture() const { return FPicture; }
    Bitmap TakePicture() { return std::move(FPicture); }

private:
    TPCXHeader FHeader;
    // The decoder of a supported PCX, FHeader and FIs256 set; none for any other source.
    std::unique_ptr<TDecoder> Recognise(TPCXSource& source);

    bool FIs256 = false;
    Bitmap FPicture;
};

// A ".pcx" file as a document opens it: the picture read as above, in the device format. A window
// too large for that picture is refused before anything is decoded.
Bitmap DecodePcx(std::span<const std::uint8_t> bytes, const DisplayFacts& display);
// The same for a file of `fileSize` bytes whose data is read by `readAt` a window at a time
// instead of from a copy of the whole file; `head` holds its first bytes, at least the headers
// and colour table of BMP data. BMP data goes to LoadBmpRows. Returns nothing when the file is
// neither a supported PCX nor BMP data that LoadBmpRows reads: DecodePcx then decides on the
// whole file.
std::optional<Bitmap> DecodePcxRows(std::span<const std::uint8_t> head, std::size_t fileSize,
                                    const FileReadAt& readAt, const DisplayFacts& display);

} // namespace rasto
