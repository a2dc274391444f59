// Opening an 8-bit PCX and a JPEG of 4000 x 3000 pixels as File > Open does, and saving the JPEG,
// each beside a plain copy of the same bytes: the file's, and the opened picture's.
#include "document/Files.h"
#include "formats/JPEGImage.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

// A 256-colour PCX of the photo in the halftone palette, written the usual way: runs of equal
// bytes, literals below 0xC0, an even number of bytes a line, the palette at the end.
std::vector<std::uint8_t> PhotoPcx() {
    Bitmap bmp = Photo();
    bmp.SetPixelFormat(PixelFormat::Bit8);
    const int bytesPerLine = (kW + 1) & ~1;
    std::vector<std::uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = (kW - 1) & 0xFF;
    out[9] = (kW - 1) >> 8;
    out[10] = (kH - 1) & 0xFF;
    out[11] = (kH - 1) >> 8;
    out[65] = 1;
    out[66] = bytesPerLine & 0xFF;
    out[67] = bytesPerLine >> 8;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine), 0);
    for (int y = 0; y < kH; ++y) {
        std::memcpy(line.data(), bmp.ScanLine(y), kW);
        for (int x = 0; x < bytesPerLine;) {
            int n = 1;
            while (x + n < bytesPerLine && n < 63 && line[x + n] == line[x]) ++n;
            if (n > 1 || line[x] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + n));
            out.push_back(line[x]);
            x += n;
        }
    }
    out.push_back(12);
    for (TColor c : bmp.GetPalette()) {
        out.push_back(static_cast<std::uint8_t>(GetRValue(c)));
        out.push_back(static_cast<std::uint8_t>(GetGValue(c)));
        out.push_back(static_cast<std::uint8_t>(GetBValue(c)));
    }
    return out;
}

const std::vector<std::uint8_t>& PcxBytes() {
    static const std::vector<std::uint8_t> bytes = PhotoPcx();
    return bytes;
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

void BM_PcxOpen(benchmark::State& state) {
    const auto& bytes = PcxBytes();
    for (auto _ : state) {
        Bitmap picture = DecodePicture(FileKind::Pcx, bytes);
        benchmark::DoNotOptimize(picture.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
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

BENCHMARK(BM_PcxOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PcxFileCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicePictureCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegFileCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JpegSave, 24, PixelFormat::Bit24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JpegSave, device, PixelFormat::Device)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture24Copy)->Unit(benchmark::kMillisecond);
