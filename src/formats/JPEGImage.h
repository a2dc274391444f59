// JPEG pictures through libjpeg (IJG API), in memory or read from a file a window at a time.
//
// DecodeJpeg opens a file, or bytes in memory, as a document does, reading it through the source
// as libjpeg asks: bytes in memory where they stand, a file a window at a time. A TJPEGImage holds
// a compressed file of its own or a bitmap to compress; each decoding reads its bytes through a
// source made for that decoding, so nothing of one decoding stays in the image for another. Every
// new one starts from the defaults record (JPEGDefaults) of the screen it is made for: quality 90,
// colour, best quality, 24-bit output (8-bit when the screen has 256 colours or fewer), one-pass
// display, baseline encoding, full size, block smoothing on.
//
// Decoding: libjpeg with block smoothing and full size. When the pixel format is 8-bit or the
// output is grey-scale (a grey-scale file, or grey-scale set), the output is quantised to 236
// colours with Floyd-Steinberg dithering (libjpeg's two-pass quantiser for colour; libjpeg uses
// its one-pass quantiser for a single grey channel and for the four of CMYK) and the decoded
// bitmap is 8-bit with that palette; otherwise it is 24-bit. A CMYK or YCCK file (libjpeg tells
// them apart by the Adobe marker's transform flag and turns YCCK into CMYK) is read as Adobe's
// inverted CMYK, as djpeg reads every CMYK file: red is cyan's value times black's / 255, rounded,
// and so on; grey-scale output of such a file is a libjpeg error (no conversion goes there).
// Encoding: libjpeg's standard defaults (a JFIF file), the quality with baseline quantisation
// tables, grey-scale output when set, the simple progressive script when progressive encoding is
// set; rows go top row first. A picture of width or height 0 gives no bytes at all.
//
// Failures: a file of more than kMaxJPEGScans scans, or of scans too many for the bytes that carry
// them (each scan passes over every block of its components; a file may pass over its blocks 16
// times, and 16 million blocks more, and must carry the rest with a byte of scan data for each 128
// blocks, an arithmetic-coded block counting 8), throws Error(kJPEGTooManyScansText) when it is
// loaded, before anything is decoded; every fatal libjpeg error throws Error("JPEG error #N") with
// libjpeg's message code; warnings (a file cut short among them) are ignored and the missing part
// decodes as libjpeg fills it. libjpeg's memory is held to what the file needs: its rows, the
// whole picture's coefficients for a file of several scans (two bytes a sample), the picture at 3
// bytes a pixel when colour is quantised in two passes, and never more than the bitmap limit; a
// file that needs more, or a picture over the limits, throws Error(kTooLargeText) before it is
// decoded, and memory run out throws std::bad_alloc.
#pragma once

#include "Codec.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rasto {

enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum class TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

struct TJPEGSettings {
    int CompressionQuality = 90;
    bool Grayscale = false;
    TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
    TJPEGPixelFormat PixelFormat = TJPEGPixelFormat::jf24Bit;
    bool ProgressiveDisplay = false;
    bool ProgressiveEncoding = false;
    TJPEGScale Scale = TJPEGScale::jsFullSize;
    bool Smoothing = true;
};

// The record every new TJPEGImage starts from: 8-bit pixel format on a screen of 256 colours or
// fewer.
TJPEGSettings JPEGDefaults(const DisplayFacts& display = {});

inline constexpr int kJPEGColors = 236;
inline constexpr int kMaxJPEGScans = 500;
inline constexpr const char* kJPEGTooManyScansText = "JPEG file has too many scans";
// The bytes of a file read at a time by the decoder.
inline constexpr std::size_t kJPEGWindowBytes = 64 * 1024;

// What a TJPEGImage given a copy of the picture and these settings saves, without the copy: a
// format libjpeg does not take goes to it 16 rows at a time, converted to 24 bits.
std::vector<std::uint8_t> CompressJPEG(const Bitmap& picture, const TJPEGSettings& settings);

class TJPEGImage {
public:
    explicit TJPEGImage(const DisplayFacts& display = {}) : Settings(JPEGDefaults(display)) {}

    TJPEGSettings Settings;

    // Keeps a copy of the whole file and reads its header.
    void LoadFromStream(std::span<const std::uint8_t> bytes);
    // The same, keeping the file itself.
    void LoadFromStream(std::vector<std::uint8_t>&& bytes);
    // Keeps a copy of the bitmap and drops any compressed data.
    void Assign(const Bitmap& bitmap);

    // At the current scale.
    int Width() const;
    int Height() const;
    bool IsGrayscaleFile() const { return FGrayscaleFile; }
    bool IsProgressiveFile() const { return FProgressiveFile; }

    // The decoded picture: 24-bit, or 8-bit with the quantiser's palette.
    Bitmap Decode() const;
    // Whether Decode gives quantised output (a loaded file only).
    bool IsQuantized() const;
    // Columns x .. x + width - 1 of rows y .. y + height - 1 of Decode's picture: the same
    // pixels, format and palette, without the rest of the picture. Full-colour output is decoded
    // from the band's first row (the rows above are only read through) and only in the columns
    // around it. Quantised output is dithered from the top down and along each row, so every row
    // above the band is decoded at full width, and libjpeg's two-pass quantiser (colour on a
    // screen of few colours) holds the whole picture meanwhile to choose its colours: a band
    // there costs what the whole decoding costs but for the bitmap it fills. Throws
    // Error("Band index out of range") for a band not inside the picture, else as Decode.
    Bitmap DecodeBand(int x, int y, int width, int height) const;
    // Draws the picture at 0, 0 onto target, clipped to it.
    void Draw(Bitmap& target) const;

    // The compressed file: compresses the kept bitmap first when there are no compressed data.
    const std::vector<std::uint8_t>& SaveToStream();
    // The compressed file as it stands: empty when only a bitmap is kept.
    const std::vector<std::uint8_t>& Data() const { return FData; }

private:
    std::vector<std::uint8_t> FData;
    std::optional<Bitmap> FBitmap;
    int FImageWidth = 0;
    int FImageHeight = 0;
    bool FGrayscaleFile = false;
    bool FProgressiveFile = false;
};

// A ".jpg" file as a document opens it: decoded with the defaults of the screen, in the device
// format; a file is read display.WindowBytes at a call. Throws Error("JPEG error #N"), and
// Error(kTooLargeText) for a picture past display.Limits.
Bitmap DecodeJpeg(const ByteSource& source, const DisplayFacts& display);
// The plain JPEG save: the defaults (quality 90, baseline, colour). Throws Error("JPEG error #N").
void EncodeJpeg(const Bitmap& picture, ByteSink& out);

} // namespace rasto
