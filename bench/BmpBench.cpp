// BMP load and save of a 4000 x 3000 picture, and format conversions, each beside a plain copy of
// the same number of bytes. Opening the file by name is measured beside a read-only mapping of
// the same file handed to the same reader.
#include "BenchSupport.h"
#include "document/Files.h"
#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace rasto;
using rasto::bench::PlainCopy;

namespace {

constexpr int kW = 4000, kH = 3000;

// Peak memory of the process since ResetPeak(), in MB.
double PeakMegabytes() {
    return static_cast<double>(rasto::bench::StatusKb("VmHWM:")) / 1024;
}

void BM_PlainCopy24(benchmark::State& state) {
    rasto::bench::ResetPeak();
    PlainCopy(state, RowBytes(kW, 24) * kH);
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

// The same copy into pixel memory: a block kept from the run before, or pages made at once.
void BM_PlainCopy24PixelMemory(benchmark::State& state) {
    const std::size_t bytes = RowBytes(kW, 24) * kH;
    std::vector<std::uint8_t> src(bytes, 1);
    for (auto _ : state) {
        PixelBytes dst(bytes, false);
        std::memcpy(dst.Data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.Data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_BmpLoad(benchmark::State& state, PixelFormat f) {
    std::vector<std::uint8_t> file = rasto::bench::Photo(kW, kH, f).SaveToStream();
    for (auto _ : state) {
        Bitmap bmp;
        bmp.LoadFromStream(file);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

// A 24-bit BMP of the picture in a scratch file, removed at exit.
const std::string& BmpFile() {
    struct File {
        std::string Path = "/tmp/rasto-bench-" + std::to_string(::getpid()) + ".bmp";
        File() {
            auto bytes = rasto::bench::Photo(kW, kH, PixelFormat::Bit24).SaveToStream();
            std::FILE* f = std::fopen(Path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        ~File() { std::remove(Path.c_str()); }
    };
    static const File file;
    return file.Path;
}

void BM_BmpOpenFile(benchmark::State& state) {
    const std::string& path = BmpFile();
    rasto::bench::ResetPeak();
    for (auto _ : state) {
        Bitmap bmp = OpenPicture(path);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(RowBytes(kW, 24) * kH));
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

// The baseline: the file's pages mapped and read in place, as a reader that copies nothing would.
void BM_BmpOpenMapped(benchmark::State& state) {
    const std::string& path = BmpFile();
    rasto::bench::ResetPeak();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        ::fstat(fd, &st);
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        Bitmap bmp;
        bmp.LoadFromStream({static_cast<const std::uint8_t*>(p), size});
        ::munmap(p, size);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(RowBytes(kW, 24) * kH));
    state.counters["VmHWM_MB"] = PeakMegabytes();
}

void BM_BmpSave(benchmark::State& state, PixelFormat f) {
    Bitmap bmp = rasto::bench::Photo(kW, kH, f);
    std::size_t size = 0;
    for (auto _ : state) {
        auto file = bmp.SaveToStream();
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_Convert(benchmark::State& state, PixelFormat from, PixelFormat to) {
    Bitmap src = rasto::bench::Photo(kW, kH, from);
    for (auto _ : state) {
        Bitmap bmp = src;
        bmp.SetPixelFormat(to);
        benchmark::DoNotOptimize(bmp.Bits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.ByteSize()));
}

} // namespace

BENCHMARK(BM_PlainCopy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy24PixelMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BmpLoad, 24bit, PixelFormat::Bit24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BmpLoad, 8bit, PixelFormat::Bit8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpOpenFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpOpenMapped)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BmpSave, 24bit, PixelFormat::Bit24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BmpSave, device, PixelFormat::Device)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 24_to_device, PixelFormat::Bit24, PixelFormat::Device)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 24_to_16, PixelFormat::Bit24, PixelFormat::Bit16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 24_to_8, PixelFormat::Bit24, PixelFormat::Bit8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 8_to_24, PixelFormat::Bit8, PixelFormat::Bit24)
    ->Unit(benchmark::kMillisecond);
