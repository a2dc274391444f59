// Opening an 8-bit and a 4-bit PCX and a JPEG of 4000 x 3000 pixels as File > Open does, and
// saving the JPEG, each beside a plain copy of the same bytes: the file's, and the opened
// picture's. The PCX opens carry their peak memory (VmHWM) in device pictures above the base.
#include "document/Files.h"
#include "formats/JPEGImage.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace rasto;
using rasto::bench::PlainCopy;

namespace {

constexpr int kW = 4000, kH = 3000;

// A photograph's worth of detail: smooth gradients with fine noise, so that runs are short.
Bitmap Photo() {
    Bitmap bmp(kW, kH, PixelFormat::Bit24);
    std::uint32_t seed = 1;
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < kW; ++x, row += 3) {
            seed = seed * 134775813u + 1;
            int n = static_cast<int>(seed >> 29); // 0 .. 7
            row[0] = static_cast<std::uint8_t>((x / 16 + n) & 0xFF);
            row[1] = static_cast<std::uint8_t>((y / 12 + n) & 0xFF);
            row[2] = static_cast<std::uint8_t>(((x + y) / 28 + n) & 0xFF);
        }
    }
    return bmp;
}

// PCX files of the photo: 256 colours in the halftone palette, 16 in the system colours.
std::vector<std::uint8_t> PhotoPcx(PixelFormat format) {
    Bitmap bmp = Photo();
    bmp.SetPixelFormat(format);
    return bench::PcxOf(bmp);
}

const std::vector<std::uint8_t>& PcxBytes(PixelFormat format = PixelFormat::Bit8) {
    static const std::vector<std::uint8_t> bytes256 = PhotoPcx(PixelFormat::Bit8);
    static const std::vector<std::uint8_t> bytes16 = PhotoPcx(PixelFormat::Bit4);
    return format == PixelFormat::Bit4 ? bytes16 : bytes256;
}

const Bitmap& PhotoBitmap() {
    static const Bitmap bmp = Photo();
    return bmp;
}

const std::vector<std::uint8_t>& JpegBytes() {
    static const std::vector<std::uint8_t> bytes = CompressJPEG(PhotoBitmap(), JPEGDefaults());
    return bytes;
}

const std::size_t kDevicePicture = RowBytes(kW, 32) * kH;
const std::size_t kPicture24 = RowBytes(kW, 24) * kH;

void BM_PcxOpen(benchmark::State& state, PixelFormat format) {
    const auto& bytes = PcxBytes(format);
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap picture = DecodePicture(FileKind::Pcx, bytes);
        benchmark::DoNotOptimize(picture.Bits());
    }
    bench::ReportPeak(state, before, double(kDevicePicture));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The same file opened from disk: its data read a window at a time instead of from memory.
void BM_PcxOpenFile(benchmark::State& state, PixelFormat format) {
    const auto& bytes = PcxBytes(format);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("rasto-pcx-bench-" + std::to_string(::getpid()) + ".pcx"))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const long before = bench::PeakFromNow();
    for (auto _ : state) {
        Bitmap picture = OpenPicture(path);
        benchmark::DoNotOptimize(picture.Bits());
    }
    bench::ReportPeak(state, before, double(kDevicePicture));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    std::filesystem::remove(path);
}

void BM_PcxFileCopy(benchmark::State& state) {
    PlainCopy(state, PcxBytes().size());
}
void BM_DevicePictureCopy(benchmark::State& state) {
    PlainCopy(state, kDevicePicture);
}

void BM_JpegOpen(benchmark::State& state) {
    const auto& bytes = JpegBytes();
    for (auto _ : state) {
        Bitmap picture = DecodePicture(FileKind::Jpeg, bytes);
        benchmark::DoNotOptimize(picture.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
void BM_JpegFileCopy(benchmark::State& state) {
    PlainCopy(state, JpegBytes().size());
}

// libjpeg's own share: the decoding into a 24-bit bitmap, without the device picture.
void BM_JpegDecode24(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(JpegBytes());
    for (auto _ : state) {
        Bitmap decoded = jpeg.Decode();
        benchmark::DoNotOptimize(decoded.Bits());
    }
}

void BM_JpegSave(benchmark::State& state, PixelFormat f) {
    Bitmap picture = PhotoBitmap();
    picture.SetPixelFormat(f);
    for (auto _ : state) {
        auto bytes = EncodePicture(FileKind::Jpeg, picture);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.ByteSize()));
}
void BM_Picture24Copy(benchmark::State& state) {
    PlainCopy(state, kPicture24);
}

} // namespace

BENCHMARK_CAPTURE(BM_PcxOpen, 256, PixelFormat::Bit8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcxOpenFile, 256, PixelFormat::Bit8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcxOpen, 16, PixelFormat::Bit4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcxOpenFile, 16, PixelFormat::Bit4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PcxFileCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicePictureCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegFileCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JpegSave, 24, PixelFormat::Bit24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JpegSave, device, PixelFormat::Device)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture24Copy)->Unit(benchmark::kMillisecond);
