// What the benchmarks share: the plain copy every figure stands beside, and a test picture.
#pragma once

#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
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

// Photo() in the device format with a camera's grain of up to 8 levels a channel, which compresses
// as a photograph does.
inline Bitmap GrainyPhoto(int width, int height) {
    Bitmap picture = Photo(width, height, PixelFormat::Device);
    std::mt19937 random(1);
    for (std::size_t i = 0; i < picture.ByteSize(); ++i)
        picture.Bits()[i] = static_cast<std::uint8_t>(picture.Bits()[i] + (random() & 7));
    return picture;
}

// A picture of a 32-bit layout (device, Bit32) as a binary PPM file, for the netpbm baselines.
inline void WritePpm(const Bitmap& picture, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
    std::vector<char> row(static_cast<std::size_t>(picture.Width()) * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* in = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x * 3 + c)] = static_cast<char>(in[x * 4 + 2 - c]);
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

// Runs `command` through /bin/sh under GNU time and waits for it: its peak memory (VmHWM) in kB,
// or -1 when it did not run or failed. (A child's own count would start from this process's
// peak: a spawned process keeps the peak of the memory it was started in.)
inline long RunTool(const std::string& command) {
    char report[] = "/tmp/rasto-bench-peak-XXXXXX";
    const int fd = mkstemp(report);
    if (fd < 0) return -1;
    ::close(fd);
    const std::string timed =
        "/usr/bin/time -f %M -o " + std::string(report) + " sh -c '" + command + "'";
    long peak = -1;
    if (std::system(timed.c_str()) == 0) std::ifstream(report) >> peak;
    std::remove(report);
    return peak;
}

// Runs `command` each pass, a process a pass; the row shows the tool's own peak memory.
inline void TimeTool(benchmark::State& state, const std::string& command) {
    long peak = 0;
    for (auto _ : state)
        if ((peak = RunTool(command)) < 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    state.counters["VmHWM_MB"] = static_cast<double>(peak) / 1024;
}

// A PCX file of an 8-bit or 4-bit picture, written the usual way: runs of equal bytes, literals
// below 0xC0, an even number of bytes a line (a plane line for 16 colours), and the palette after
// the marker byte 12 at the end (256 colours) or in the header (16 colours).
inline std::vector<std::uint8_t> PcxOf(const Bitmap& bmp) {
    const bool sixteen = bmp.Format() == PixelFormat::Bit4;
    const int w = bmp.Width(), h = bmp.Height();
    const int planes = sixteen ? 4 : 1;
    const int bytesPerLine = ((sixteen ? (w + 7) / 8 : w) + 1) & ~1;
    std::vector<std::uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = sixteen ? 1 : 8;
    out[8] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    out[9] = static_cast<std::uint8_t>((w - 1) >> 8);
    out[10] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    out[11] = static_cast<std::uint8_t>((h - 1) >> 8);
    out[65] = static_cast<std::uint8_t>(planes);
    out[66] = static_cast<std::uint8_t>(bytesPerLine & 0xFF);
    out[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    const Palette& palette = bmp.GetPalette();
    if (sixteen)
        for (std::size_t i = 0; i < 16 && i < palette.size(); ++i) {
            out[16 + 3 * i] = static_cast<std::uint8_t>(GetRValue(palette[i]));
            out[17 + 3 * i] = static_cast<std::uint8_t>(GetGValue(palette[i]));
            out[18 + 3 * i] = static_cast<std::uint8_t>(GetBValue(palette[i]));
        }
    std::vector<std::uint8_t> line(static_cast<std::size_t>(planes * bytesPerLine));
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0);
        if (sixteen) {
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                    if (bmp.RawPixel(x, y) >> k & 1)
                        line[std::size_t(k * bytesPerLine + x / 8)] |=
                            static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else {
            std::memcpy(line.data(), bmp.ScanLine(y), static_cast<std::size_t>(w));
        }
        for (int p = 0; p < planes; ++p) {
            const std::uint8_t* l = line.data() + p * bytesPerLine;
            for (int x = 0; x < bytesPerLine;) {
                int n = 1;
                while (x + n < bytesPerLine && n < 63 && l[x + n] == l[x]) ++n;
                if (n > 1 || l[x] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + n));
                out.push_back(l[x]);
                x += n;
            }
        }
    }
    if (!sixteen) {
        out.push_back(12);
        for (std::size_t i = 0; i < 256; ++i) {
            TColor c = i < palette.size() ? palette[i] : 0;
            out.push_back(static_cast<std::uint8_t>(GetRValue(c)));
            out.push_back(static_cast<std::uint8_t>(GetGValue(c)));
            out.push_back(static_cast<std::uint8_t>(GetBValue(c)));
        }
    }
    return out;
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
    // The pixel memory kept for reuse goes back first, so the peak counts only what the run holds.
    ReleaseKeptPixelMemory();
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Resets the peak to what is resident now, and says what that is in kB.
inline long PeakFromNow() {
    // Freed heap memory is handed back first: else a buffer that reuses it would not count.
    malloc_trim(0);
    ResetPeak();
    return StatusKb("VmRSS:");
}

// The peak of the run since PeakFromNow gave `before`: VmHWM, and what it adds in pictures of
// `pictureBytes` bytes.
inline void ReportPeak(benchmark::State& state, long before, double pictureBytes) {
    const long peak = StatusKb("VmHWM:");
    state.counters["VmHWM_MB"] = static_cast<double>(peak) / 1024;
    state.counters["pictures"] = static_cast<double>(peak - before) / (pictureBytes / 1024);
}

} // namespace rasto::bench
