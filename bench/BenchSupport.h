// What the benchmarks share: the plain copy every figure stands beside, and a test picture.
#pragma once

#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace rasto::bench {

// Copies `bytes` bytes into fresh memory each pass: the floor of any whole-picture pass that
// makes a new buffer.
inline void PlainCopy(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> src(bytes, 1);
    for (auto _ : state) {
        std::vector<std::uint8_t> dst(bytes);
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Smooth gradients in which every pixel differs from its neighbours, in the given format.
inline Bitmap Photo(int width, int height, PixelFormat format) {
    Bitmap bmp(width, height, PixelFormat::Bit24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < width * 3; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y * 13);
    }
    bmp.SetPixelFormat(format);
    return bmp;
}

} // namespace rasto::bench
