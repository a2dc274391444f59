// The small hostile inputs both the rasto-cli and the Paste benchmarks measure, each with the
// clipboard type another program would offer it as and the device picture its size would make.
#pragma once

#include "raster/PixelFormat.h"
#include "support/HostileInputs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rasto::bench {

struct HostileCase {
    const char* Name;
    const char* File; // its name: the extension chooses the codec in rasto-cli
    const char* Type; // its clipboard type
    int Width, Height;
    int OpenBits; // bits per pixel of the picture an open makes (a paste makes the device format)
    std::vector<std::uint8_t> (*Make)();

    std::uint64_t PictureBytes(int bits) const {
        return static_cast<std::uint64_t>(RowBytes(Width, bits)) *
               static_cast<std::uint64_t>(Height);
    }
};

inline const std::vector<HostileCase>& HostileCases() {
    static const std::vector<HostileCase> cases = {
        {"png_100000x1", "wide.png", "image/png", 100000, 1, 32,
         [] { return test::ZeroPng(100000, 1, 2); }},
        {"png_rgba_16000", "rgba.png", "image/png", 16000, 16000, 32,
         [] { return test::ZeroPng(16000, 16000, 6); }},
        {"jpeg_500_empty_scans", "scans.jpg", "image/jpeg", 16384, 16383, 32,
         [] { return test::EmptyScansJpeg(16384, 16383, 500); }},
        {"jpeg_1MB_noise_57_empty_scans", "noisy-scans.jpg", "image/jpeg", 16384, 16383, 32,
         [] { return test::NoisyScansJpeg(16384, 16383, 1000000, 57); }},
        {"jpeg_arithmetic_1MB_noise_3_empty_scans", "noisy-scans-arithmetic.jpg", "image/jpeg",
         16384, 16383, 32, [] { return test::NoisyScansJpeg(16384, 16383, 1000000, 3, 0xCA); }},
        {"jpeg_arithmetic_12056x16616", "arithmetic.jpg", "image/jpeg", 12056, 16616, 32,
         [] { return test::ArithmeticJpeg(12056, 16616); }},
        {"jpeg_arithmetic_16384x16383", "arithmetic-max.jpg", "image/jpeg", 16384, 16383, 32,
         [] { return test::ArithmeticJpeg(16384, 16383); }},
        {"bmp_rle_16384x16383", "rle.bmp", "image/bmp", 16384, 16383, 8,
         [] { return test::RleBmp(16384, 16383); }},
        {"gif_16384x16383", "empty.gif", "image/gif", 16384, 16383, 32,
         [] { return test::EmptyGif(16384, 16383); }},
        {"bmp_rle_32767x32767", "rle-max.bmp", "image/bmp", 32767, 32767, 8,
         [] { return test::RleBmp(32767, 32767); }},
    };
    return cases;
}

} // namespace rasto::bench
