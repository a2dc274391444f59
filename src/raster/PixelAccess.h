// Raw pixel values inside one row, per pixel format: the one place that knows how each format
// lays its pixels out in memory (see Bitmap.h). Get and Set take a row's first byte and a column
// that must lie inside the row; Set changes only that pixel's bits.
//
//     WithAccess(bmp.Format(), [&](auto a) { using A = decltype(a); A::Set(row, x, v); });
//
// hands a routine the accessor of a format, so that its inner loop is compiled once per layout.
#pragma once

#include "PixelFormat.h"

#include <cstdint>
#include <cstring>

namespace rasto {

struct Bits1 {
    static std::uint32_t Get(const std::uint8_t* r, int x) {
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    }
    static void Set(std::uint8_t* r, int x, std::uint32_t v) {
        auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<std::uint8_t>((v & 1) ? (r[x >> 3] | mask) : (r[x >> 3] & ~mask));
    }
};

struct Bits4 {
    static std::uint32_t Get(const std::uint8_t* r, int x) {
        return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    }
    static void Set(std::uint8_t* r, int x, std::uint32_t v) {
        std::uint8_t& b = r[x >> 1];
        b = static_cast<std::uint8_t>((x & 1) ? ((b & 0xF0) | (v & 0x0F))
                                              : ((b & 0x0F) | ((v & 0x0F) << 4)));
    }
};

struct Bits8 {
    static std::uint32_t Get(const std::uint8_t* r, int x) { return r[x]; }
    static void Set(std::uint8_t* r, int x, std::uint32_t v) {
        r[x] = static_cast<std::uint8_t>(v);
    }
};

// 15- and 16-bit pixels: one little-endian word.
struct Bits16 {
    static std::uint32_t Get(const std::uint8_t* r, int x) {
        return r[2 * x] | (r[2 * x + 1] << 8);
    }
    static void Set(std::uint8_t* r, int x, std::uint32_t v) {
        r[2 * x] = static_cast<std::uint8_t>(v);
        r[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    }
};

struct Bits24 {
    static std::uint32_t Get(const std::uint8_t* r, int x) {
        const std::uint8_t* p = r + 3 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    static void Set(std::uint8_t* r, int x, std::uint32_t v) {
        std::uint8_t* p = r + 3 * x;
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
    }
};

// 32-bit and device pixels: the colour in the low three bytes. A write clears the fourth byte, so
// that a picture's bytes never depend on what a pixel held before.
struct Bits32 {
    static std::uint32_t Get(const std::uint8_t* r, int x) {
        std::uint32_t v;
        std::memcpy(&v, r + 4 * x, 4);
        return v & 0xFFFFFF;
    }
    static void Set(std::uint8_t* r, int x, std::uint32_t v) {
        v &= 0xFFFFFF;
        std::memcpy(r + 4 * x, &v, 4);
    }
};

template <class F> decltype(auto) WithAccess(PixelFormat f, F&& fn) {
    switch (f) {
    case PixelFormat::Bit1:
        return fn(Bits1{});
    case PixelFormat::Bit4:
        return fn(Bits4{});
    case PixelFormat::Bit8:
        return fn(Bits8{});
    case PixelFormat::Bit15:
    case PixelFormat::Bit16:
        return fn(Bits16{});
    case PixelFormat::Bit24:
        return fn(Bits24{});
    default:
        return fn(Bits32{});
    }
}

} // namespace rasto
