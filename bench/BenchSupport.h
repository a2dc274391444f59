// What the benchmarks share: the plain copy every figure stands beside, and a test picture.
#pragma once

#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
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

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when absent.
inline long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == field) {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// Resets the peak (VmHWM) to what is resident now.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace rasto::bench
