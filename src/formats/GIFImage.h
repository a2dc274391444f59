// TGIFImage: GIF reading (87a and 89a, every frame's blocks and extensions, the first frame's
// pixels) and writing (87a, one frame made from a bitmap). The reader is GIFReader.cpp, the
// writer GIFWriter.cpp, and the LZW code they share GIFLzw.h.
//
// Reading: LoadFromStream takes a whole file's bytes and replaces the image's contents. It throws
// Error with one of the texts below and leaves the image empty:
//   "Invalid GIF signature"       neither the first 6 bytes nor the 6 bytes from offset 4 start
//                                 with "GIF" (any case)
//   "Premature end of data"       signature, screen descriptor, a colour table or an image
//                                 descriptor cut short
//   "Unknown extension type"      an extension label other than 01, F9, FE, FF
//   "Unsupported Application Extension block size"   an application block not 11 bytes long
//   "Invalid GIF data"            a loop extension without its 3-byte data block
//   "Circular decoder table entry"   corrupt LZW data in the first frame: a code beyond the table,
//                                 a string code right after a clear code, a minimum code size
//                                 outside 1 .. 11 (from 9 on, a root code past 255 stands for
//                                 its low 8 bits)
//   kTooLargeText                 a logical screen that no bitmap may hold (PixelFormat.h limits)
// Data that ends anywhere else (inside frame data, inside an extension, before the trailer) is no
// error: what was read is
// kept and the rest of the frame keeps its fill value (the transparent index of a transparent
// frame, else 0). Warnings go to OnWarning when set.
//
// Only the first frame is kept (Images()), and of its pixels only the part that lies on the
// logical screen, so memory never exceeds the screen's size whatever the frame claims; of its
// extensions the first 16 are kept (its first graphic control extension always). Later
// frames are read block by block (extensions, descriptor, colour table, data blocks), checked as
// above and counted (FrameCount()); their LZW data is not decoded.
//
// Draw paints that first frame at its offset onto a bitmap (the logical screen placed at x, y):
// colours from the frame's local table, else the global table, indices past the table black;
// transparent pixels and everything outside the frame keep the bitmap's pixels. With
// DitherOnDraw, set for every new image made for a screen of 256 colours or fewer, the frame's
// colours are first reduced to the 216-colour palette by Floyd-Steinberg error diffusion on
// alternating rows.
//
// Writing: Assign(bitmap) makes one frame at (0, 0) of the bitmap's size:
//   1, 4, 8 bits   the palette (up to 256 entries) in order, each pixel's index unchanged
//   15 .. 32 bits  the 216-colour palette, each channel c at level (c + 3) div 51
//   device         the colours in order of first appearance (rows top-down, pixels left to
//                  right); a 257th colour throws Error("Color table overflow")
// SaveToStream writes GIF87a: screen descriptor without a global table, the frame with a local
// table padded with black to a power of two, LZW data (clear code first, a new clear code when the
// next free code would pass 4094) in sub-blocks of up to 255 bytes, and the trailer. A pixel index
// not below the colour count throws Error("Color not in color table"). Frames read from a file
// are not written back: their pixels are kept only in part.
#pragma once

#include "Codec.h"
#include "raster/Bitmap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rasto {

inline constexpr const char* kGifSignatureText = "Invalid GIF signature";
inline constexpr const char* kGifPrematureEndText = "Premature end of data";
inline constexpr const char* kGifUnknownExtensionText = "Unknown extension type";
inline constexpr const char* kGifAppBlockSizeText = "Unsupported Application Extension block size";
inline constexpr const char* kGifInvalidDataText = "Invalid GIF data";
inline constexpr const char* kGifCircularText = "Circular decoder table entry";
inline constexpr const char* kGifTableOverflowText = "Color table overflow";
inline constexpr const char* kGifColorNotInTableText = "Color not in color table";

// Up to 256 entries of red, green, blue.
struct TGIFColorMap {
    std::array<std::uint8_t, 256 * 3> Data{};
    int Count = 0;

    TColor Color(int index) const;
    void Add(TColor color);
};

struct TGIFHeader {
    std::string Version = "87a";
    int Width = 0; // the logical screen
    int Height = 0;
    std::uint8_t Packed = 0;
    std::uint8_t BackgroundColorIndex = 0;
    std::uint8_t AspectRatio = 0;
    std::optional<TGIFColorMap> GlobalColorMap;
};

struct TGIFGraphicControlExtension {
    std::uint8_t Packed = 0;
    std::uint16_t Delay = 0;
    std::uint8_t TransparentColorIndex = 0;

    int Disposal() const { return (Packed >> 2) & 7; }
    bool Transparent() const { return Packed & 1; }
};

// One extension as read: its label and its data blocks joined. An application extension also
// keeps its 11-byte identifier; a loop extension its loop count.
struct TGIFExtension {
    std::uint8_t Label = 0;
    std::string Identifier;
    std::uint16_t LoopCount = 0;
    std::vector<std::uint8_t> Data;
};

struct TGIFSubImage {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::uint8_t Packed = 0;
    std::optional<TGIFColorMap> LocalColorMap;
    std::vector<TGIFExtension> Extensions;
    std::optional<TGIFGraphicControlExtension> GraphicControl; // the first one of the frame
    bool Transparent = false;

    // Colour indices, one byte a pixel, rows top-down, of the frame's top-left PixelWidth x
    // PixelHeight pixels: the whole frame for a frame made by Assign, the part on the logical
    // screen for a frame read from a file.
    int PixelWidth = 0, PixelHeight = 0;
    std::vector<std::uint8_t> Pixels;

    bool Interlaced() const { return Packed & 0x40; }
    bool Sorted() const { return Packed & 0x20; }
};

// The first frame's LZW data where it stands in the file (GIFLzw.h).
struct GifFrameCodes;

class TGIFImage {
public:
    explicit TGIFImage(const DisplayFacts& display = {});
    void Clear();
    void LoadFromStream(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveToStream() const;
    void Assign(const Bitmap& bitmap);
    void Draw(Bitmap& target, int x = 0, int y = 0) const;
    // Whether Draw at 0, 0 onto a bitmap of the logical screen's size sets every pixel of it: the
    // first frame fills the screen and has no transparent colour.
    bool CoversScreen() const;

    int Width() const { return FHeader.Width; }
    int Height() const { return FHeader.Height; }
    const TGIFHeader& Header() const { return FHeader; }
    const std::vector<TGIFSubImage>& Images() const { return FImages; }
    int FrameCount() const { return FFrameCount; }

    bool DitherOnDraw;
    std::function<void(const char*)> OnWarning;

private:
    TGIFHeader FHeader;
    std::vector<TGIFSubImage> FImages;
    int FFrameCount = 0;
    PictureLimits FLimits; // of the logical screen

    // LoadFromStream with the first frame's pixels left to `decode`, called once the frame's
    // descriptor, colour table and data blocks are read and before anything after them is.
    using FrameDecoder =
        std::function<void(const TGIFHeader&, TGIFSubImage& frame, const GifFrameCodes&)>;
    void Load(std::span<const std::uint8_t> bytes, const FrameDecoder& decode);
    void Warning(const char* text) const;

    friend Bitmap DecodeGif(const ByteSource& source, const DisplayFacts& display);
};

// A ".gif" file as a document opens it: the first frame drawn over white in the device format,
// dithered on a screen of 256 colours or fewer; the same picture as LoadFromStream and Draw give.
// A frame as wide as the screen at its left edge is decoded straight into the picture's pixels
// (an interlaced one in the order of its four passes, its rows then moved into place); any other
// frame a row at a time, each row drawn as soon as it is complete, so beside the picture only a
// row of indices is kept. Only an interlaced frame on a screen of 256
// colours or fewer keeps all of them: its diffusion runs over the rows from the top, and the
// data gives them in another order. The file is read whole first. Throws the reader's Error.
Bitmap DecodeGif(const ByteSource& source, const DisplayFacts& display);
// The bytes of Assign and SaveToStream, made row by row from the picture itself: at most a row of
// indices and a few sub-blocks of codes beside it, whatever its size. Throws the writer's Error;
// "Color table overflow" before anything is handed out.
void EncodeGif(const Bitmap& picture, ByteSink& out);

} // namespace rasto
