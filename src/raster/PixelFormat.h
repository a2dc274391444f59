// Pixel formats, row sizes and the size limit every bitmap obeys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasto {

enum class PixelFormat { Device, Bit1, Bit4, Bit8, Bit15, Bit16, Bit24, Bit32 };

constexpr int BitsPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::Bit1:
        return 1;
    case PixelFormat::Bit4:
        return 4;
    case PixelFormat::Bit8:
        return 8;
    case PixelFormat::Bit15:
    case PixelFormat::Bit16:
        return 16;
    case PixelFormat::Bit24:
        return 24;
    case PixelFormat::Bit32:
    case PixelFormat::Device:
        return 32;
    }
    return 32;
}

constexpr bool IsIndexed(PixelFormat f) {
    return f == PixelFormat::Bit1 || f == PixelFormat::Bit4 || f == PixelFormat::Bit8;
}

// Formats whose pixel bytes are the colour itself in blue, green, red order: three bytes a pixel
// at 24 bits, four (the fourth unused) at 32 bits and in the device format. Their rows can be
// read and written as colours without a table.
constexpr bool IsBgr(PixelFormat f) {
    return f == PixelFormat::Bit24 || f == PixelFormat::Bit32 || f == PixelFormat::Device;
}

// Bytes of one row of `width` pixels at `bits` per pixel, padded to a multiple of 4.
constexpr std::size_t RowBytes(std::int64_t width, int bits) {
    return static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
}

// No bitmap is larger than this, whatever made it: a file, the clipboard or an effect. A file
// that asks for more is refused before anything is allocated.
inline constexpr int kMaxImageSide = 65535;
inline constexpr std::uint64_t kMaxImageBytes = 1ull << 30; // pixel data, 1 GiB

// The largest picture a reader makes, by default the bitmap limits: a reader refuses a picture
// past them as it refuses one past the bitmap limits, before anything of its size is allocated.
// Lower ones keep a reader to small pictures (the fuzz targets, which would otherwise spend their
// time on the huge pictures a few bytes may legally describe).
struct PictureLimits {
    int MaxSide = kMaxImageSide;
    std::uint64_t MaxBytes = kMaxImageBytes; // pixel data

    constexpr bool Fits(std::int64_t width, std::int64_t height, int bits) const {
        if (width < 0 || height < 0 || width > MaxSide || height > MaxSide) return false;
        return static_cast<std::uint64_t>(RowBytes(width, bits)) *
                   static_cast<std::uint64_t>(height) <=
               MaxBytes;
    }
};

constexpr bool FitsImageLimits(std::int64_t width, std::int64_t height, int bits) {
    return PictureLimits{}.Fits(width, height, bits);
}

// "1", "4", "8", "15", "16", "24", "32" or "device".
const char* FormatName(PixelFormat f);

} // namespace rasto
