// Bitmap: a raster picture in one of eight pixel formats, with a palette for the indexed ones
// and the drawing state of its canvas.
//
// Storage: rows top-down (row 0 is the top row), each padded to a multiple of 4 bytes, all rows in
// one contiguous block. Layout per format:
//   Device  4 bytes: blue, green, red, unused (the display's own format; distinct from Bit32)
//   Bit32   4 bytes: blue, green, red, fourth byte
//   Bit24   3 bytes: blue, green, red
//   Bit16   one little-endian word, 5-6-5 (red F800, green 07E0, blue 001F)
//   Bit15   one little-endian word, 5-5-5, top bit unused
//   Bit8    palette index
//   Bit4    two indices a byte, the leftmost pixel in the high nibble
//   Bit1    eight indices a byte, the leftmost pixel in the most significant bit
//
// Pixel reads outside the bitmap give FFFFFFFF; writes outside change nothing; a written colour
// is stored as the nearest colour the format can hold (nearest palette entry by squared RGB
// distance, the lowest index on a tie; 5- and 6-bit channels to the nearest level, read back with
// the high bits repeated into the low ones so that 0 and 255 survive).
//
// Copies are complete and independent. Assign copies the picture (size, format, palette, pixels)
// but keeps the target's own drawing state, as a document keeps its pen when its picture is
// replaced. Sizes are limited by kMaxImageSide and kMaxImageBytes; exceeding them throws Error.
#pragma once

#include "Color.h"
#include "DrawState.h"
#include "PixelFormat.h"
#include "io/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace rasto {

class ByteSource;

using Palette = std::vector<TColor>;

// Pixel memory. Blocks of 4 MiB and more are mappings of their own, in the system's small pages;
// smaller ones come from the heap. Small pages, because huge ones are dear where they are scarce:
// a fault on a huge page the system must first put together (or, in a virtual machine, take back
// from its host) costs several times the small pages of the same bytes. A new mapping is zero
// already, so a picture that must start zero costs no pass over it; the pages of one written whole
// next are made at once by a few threads. Large blocks freed are kept, a few of them, for the next
// ones taken (resized in place), so a picture replaced by another, or a file opened after one was
// closed, takes pages that are there already. The blocks kept and those in use never map more
// than the most in use at once since the kept ones last went back (ReleaseKeptPixelMemory), so
// keeping them raises no peak. Safe to use from any thread.
//
// AllocatePixelMemory gives a block of `bytes` bytes (null for none), zero or, for a caller that
// writes every byte next, undefined; FreePixelMemory takes it back with the size it was given.
// ReleaseKeptPixelMemory gives the kept blocks back to the system.
std::uint8_t* AllocatePixelMemory(std::size_t bytes, bool zero);
void FreePixelMemory(std::uint8_t* block, std::size_t bytes) noexcept;
void ReleaseKeptPixelMemory() noexcept;

// The same memory for containers; its bytes are undefined.
template <class T> struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U> PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(std::size_t n) {
        return reinterpret_cast<T*>(AllocatePixelMemory(n * sizeof(T), false));
    }
    void deallocate(T* p, std::size_t n) {
        FreePixelMemory(reinterpret_cast<std::uint8_t*>(p), n * sizeof(T));
    }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

// The bytes of one picture: one block of pixel memory, made zero or with its bytes undefined for a
// caller that writes every one of them next, so that none is written twice. A copy assigned to
// one whose block holds enough goes into that block; otherwise the old block goes back before the
// new one is taken, so the two are never held at once.
class PixelBytes {
public:
    PixelBytes() = default;
    PixelBytes(std::size_t size, bool zero);
    PixelBytes(const PixelBytes& other);
    PixelBytes& operator=(const PixelBytes& other);
    PixelBytes(PixelBytes&& other) noexcept;
    PixelBytes& operator=(PixelBytes&& other) noexcept;
    ~PixelBytes();

    std::uint8_t* Data() { return FData; }
    const std::uint8_t* Data() const { return FData; }
    std::size_t Size() const { return FSize; }

private:
    std::uint8_t* FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    void Release() noexcept;
};

class Bitmap {
public:
    Bitmap() = default;                                // 0 x 0, device format
    Bitmap(int width, int height);                     // device format, all white
    Bitmap(int width, int height, PixelFormat format); // zero bytes; the format's default palette
    // The same with its bytes undefined, for a caller that writes every byte of every row next
    // (padding included): the memory is not written twice.
    static Bitmap Unfilled(int width, int height, PixelFormat format);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    PixelFormat Format() const { return FFormat; }
    int BitsPerPixel() const { return rasto::BitsPerPixel(FFormat); }
    std::size_t RowStride() const { return FStride; }
    std::size_t ByteSize() const { return FBits.Size(); }

    // Rows: throws Error("Scan line index out of range") outside 0 .. Height - 1.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;
    // All rows, top-down, RowStride() bytes each.
    std::uint8_t* Bits() { return FBits.Data(); }
    const std::uint8_t* Bits() const { return FBits.Data(); }

    // Palette of an indexed format (empty for the others). Indices past its end read as black.
    const Palette& GetPalette() const { return FPalette; }
    void SetPalette(Palette palette);

    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Raw pixel values: the palette index, the packed 15/16-bit word, or 0x00RRGGBB-in-BGR-order
    // bytes read as a little-endian integer for 24, 32 and device (i.e. blue in the low byte).
    // PixelValue gives the value that SetPixel would store for a colour, so a routine that
    // writes one colour many times converts it once.
    std::uint32_t PixelValue(TColor color) const;
    TColor ValueColor(std::uint32_t value) const;
    std::uint32_t RawPixel(int x, int y) const;          // x, y must be inside
    void SetRawPixel(int x, int y, std::uint32_t value); // x, y must be inside

    // A whole row as colours, and back (each stored as the nearest colour the format holds).
    void ReadRow(int y, TColor* out) const;
    void WriteRow(int y, const TColor* colors);

    // Change the size, keeping the format and palette; the pixels of the overlap stay where they
    // are, new pixels are white (the nearest the format holds).
    void SetSize(int width, int height);
    // Convert to another format. The same format changes nothing. Indexed targets take the
    // format's default palette (halftone, system 16, black and white).
    void SetPixelFormat(PixelFormat format);
    // This picture converted as SetPixelFormat would, into `out` (its pixels, size, format and
    // palette; its drawing state stays), leaving this one as it is. Out of memory, `out` is left
    // empty (0 x 0): its old bytes go before the new ones are taken.
    void ConvertInto(PixelFormat format, Bitmap& out) const;
    // Copy the picture of another bitmap; this bitmap's drawing state stays. Out of memory, this
    // bitmap is left empty (0 x 0), as ConvertInto leaves `out`.
    void Assign(const Bitmap& other);

    DrawState& State() { return FState; }
    const DrawState& State() const { return FState; }

    // BMP files. LoadFromStream takes a whole file's bytes (ReadBmp over them): 0 bytes give an
    // empty bitmap, anything that is not a valid BMP throws Error("Bitmap image is not valid")
    // and a picture past the bitmap limits Error(kTooLargeText), leaving the bitmap as it was. The
    // picture keeps the file's size, format and palette. SaveToStream writes the current format
    // (device as 32 bits).
    void LoadFromStream(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveToStream() const;
    // The same bytes handed to a sink: the headers, then the rows where the picture holds them.
    void SaveToStream(ByteSink& sink) const;

    friend bool SamePicture(const Bitmap& a, const Bitmap& b);

private:
    int FWidth = 0;
    int FHeight = 0;
    PixelFormat FFormat = PixelFormat::Device;
    std::size_t FStride = 0;
    PixelBytes FBits;
    Palette FPalette;
    DrawState FState;

    std::uint32_t NearestIndex(TColor color) const;
    Bitmap(int width, int height, PixelFormat format, bool zero);
    void MakeEmpty() noexcept; // 0 x 0, device format; the drawing state stays
};

// Same size, format, palette and bytes of every row.
bool SamePicture(const Bitmap& a, const Bitmap& b);

// The BMP decoder: the picture LoadFromStream gives for the bytes of `source`, a file or bytes in
// memory. The rows of an uncompressed file are read straight into the picture's storage, many
// rows a read; a run-length file, or bit fields of a layout no format has, is read whole first.
// Throws Error("Bitmap image is not valid") as LoadFromStream does, and Error(kTooLargeText) for a
// picture past `limits`.
Bitmap ReadBmp(const ByteSource& source, const PictureLimits& limits = {});
// The same picture in the device format (each pixel the colour the file's picture has there),
// without the file's picture beside it when the rows are uncompressed: they are read a band at a
// time and written as colours. Throws as ReadBmp does, and Error(kTooLargeText) before the picture
// is made for one the device format cannot hold within the limits (run-length data are first
// walked to their end: data that do not reach it are not valid, whatever the picture's size).
Bitmap ReadBmpAsDevice(const ByteSource& source, const PictureLimits& limits = {});

// Fill a whole bitmap with one colour (nearest the format holds).
void FillBitmap(Bitmap& bmp, TColor color);

} // namespace rasto
