// One trial of the JPEG optimizer on a 4000 x 3000 picture (compress into memory, decode of that
// the band around the "after" box's view, work out the BMP file's size), beside the same trial
// decoding the whole picture (as a view of all of it does), cjpeg compressing the same picture
// from a BMP file at the same quality in the same run, the compression alone, and a plain copy of
// the picture's bytes.
// Each figure carries the process's peak resident memory during its run (VmHWM, reset before
// it; the picture itself is 48 MB of it); cjpeg's figure carries the largest peak of its runs
// (ru_maxrss of the children).
#include "document/JPEGTrial.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

using namespace rasto;

namespace {

constexpr int kW = 4000, kH = 3000;

const Bitmap& Picture() {
    static const Bitmap picture = bench::Photo(kW, kH, PixelFormat::Device);
    return picture;
}

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/rasto-optibench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// The peak of the run since ResetPeak, in MB.
double PeakMegabytes() {
    return static_cast<double>(bench::StatusKb("VmHWM:")) / 1024.0;
}

// Before a run: the picture made, the peak brought down to what is resident now.
void StartRun() {
    Picture();
    bench::ResetPeak();
}

// The view of the optimizer's box at the top left, or all of the picture.
Rect View(bool whole) {
    return whole ? Rect{0, 0, kW, kH} : Rect{0, 0, 168, 100};
}

void Trial(benchmark::State& state) {
    TCompress comp;
    comp.CompressionQuality = 90;
    comp.Progressive = state.range(0) != 0;
    const Rect view = View(state.range(1) != 0);
    StartRun();
    for (auto _ : state) {
        JPEGTrialResult r = RunJPEGTrial(Picture(), comp, {}, view);
        benchmark::DoNotOptimize(r.Preview.Bits());
    }
    state.counters["VmHWM_MB"] = PeakMegabytes();
}
BENCHMARK(Trial)
    ->ArgNames({"progressive", "whole"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void CompressOnly(benchmark::State& state) {
    TCompress comp;
    comp.CompressionQuality = 90;
    comp.Progressive = state.range(0) != 0;
    StartRun();
    for (auto _ : state) benchmark::DoNotOptimize(comp.CompressToStream(Picture()).data());
    state.counters["VmHWM_MB"] = PeakMegabytes();
}
BENCHMARK(CompressOnly)->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// cjpeg is started by a helper process forked before the picture exists: a child's peak memory
// (ru_maxrss) counts what it inherited before its exec, so it must come from a small parent.
struct Launcher {
    int Request = -1, Reply = -1;
};
Launcher gLauncher;

// In the helper: each request is a line of arguments separated by tabs; the reply is the exit
// status and the peak resident kilobytes of that run.
[[noreturn]] void ServeLaunches(int in, int out) {
    std::string line;
    char c = 0;
    while (::read(in, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        std::vector<std::string> args;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            args.push_back(line.substr(start, tab - start));
        args.push_back(line.substr(start));
        line.clear();
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        long reply[2] = {-1, 0};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            rusage usage{};
            ::wait4(pid, &status, 0, &usage);
            reply[0] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            reply[1] = usage.ru_maxrss;
        }
        if (::write(out, reply, sizeof reply) != sizeof reply) break;
    }
    ::_exit(0);
}

void StartLauncher() {
    int request[2], reply[2];
    if (::pipe(request) != 0 || ::pipe(reply) != 0) return;
    if (::fork() == 0) {
        ::close(request[1]);
        ::close(reply[0]);
        ServeLaunches(request[0], reply[1]);
    }
    ::close(request[0]);
    ::close(reply[1]);
    gLauncher = {request[1], reply[0]};
}

// Runs a program through the helper: its exit status (-1 when it could not start) and peak KB.
std::pair<long, long> Launch(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : "\t") + a;
    line += '\n';
    long reply[2] = {-1, 0};
    if (gLauncher.Request < 0 ||
        ::write(gLauncher.Request, line.data(), line.size()) != ssize_t(line.size()) ||
        ::read(gLauncher.Reply, reply, sizeof reply) != sizeof reply)
        return {-1, 0};
    return {reply[0], reply[1]};
}

// cjpeg from the picture's BMP file, to a file, at quality 90.
void Cjpeg(benchmark::State& state) {
    const std::string bmp = Folder() + "/cjpeg-source.bmp", out = Folder() + "/cjpeg.jpg";
    {
        std::ofstream f(bmp, std::ios::binary);
        FunctionSink sink([&f](const std::uint8_t* d, std::size_t n) {
            f.write(reinterpret_cast<const char*>(d), static_cast<std::streamsize>(n));
        });
        Picture().SaveToStream(sink);
    }
    std::vector<std::string> args = {"cjpeg", "-quality", "90"};
    if (state.range(0) != 0) args.push_back("-progressive");
    args.insert(args.end(), {"-outfile", out, bmp});
    long peakKb = 0;
    for (auto _ : state) {
        const auto [status, kb] = Launch(args);
        if (status != 0) {
            state.SkipWithError("cjpeg did not run (Debian: libjpeg-turbo-progs)");
            return;
        }
        peakKb = std::max(peakKb, kb);
    }
    state.counters["VmHWM_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["bytes_out"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(Cjpeg)->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PlainCopyOfThePicture(benchmark::State& state) {
    StartRun();
    bench::PlainCopy(state, Picture().ByteSize());
    state.counters["VmHWM_MB"] = PeakMegabytes();
}
BENCHMARK(PlainCopyOfThePicture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartLauncher();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
