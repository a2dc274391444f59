// rasto-cli as a whole process on a 36 MB BMP (4000 x 3000, 24 bits), beside `cp` of the same file
// in the same run: convert to BMP, and apply negative. Each figure is the wall time of one process
// from start to exit; its peak memory (ru_maxrss) is the counter maxrss_MB.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace rasto;

namespace {

struct Files {
    fs::path Dir, Input, Output;
    Files() {
        Dir = fs::temp_directory_path() / ("rasto-cli-bench-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        Input = Dir / "photo.bmp";
        Output = Dir / "out.bmp";
        // Made by a child process: a program started from this one inherits its peak memory in
        // ru_maxrss, so this one stays small.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::vector<std::uint8_t> bytes =
                bench::Photo(4000, 3000, PixelFormat::Bit24).SaveToStream();
            std::ofstream(Input, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

// Runs the program to its end; false when it could not start or did not exit with 0.
bool Run(const std::vector<std::string>& args, long& maxRssKb) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return false;
    maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each process writes OUT over the file the one before it wrote; with `fresh`, OUT is gone before
// each process starts, so that no process replaces a file.
void BM_Process(benchmark::State& state, std::vector<std::string> args, bool fresh) {
    const Files& files = TheFiles();
    for (std::string& a : args) {
        if (a == "IN") a = files.Input.string();
        if (a == "OUT") a = files.Output.string();
    }
    long maxRss = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            fs::remove(files.Output);
            state.ResumeTiming();
        }
        if (!Run(args, maxRss)) {
            state.SkipWithError("the process failed");
            return;
        }
    }
    state.counters["maxrss_MB"] = static_cast<double>(maxRss) / 1024;
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(files.Input)));
}

void Register(const char* name, std::vector<std::string> args) {
    for (bool fresh : {false, true})
        benchmark::RegisterBenchmark(
            (std::string("BM_Process/") + name + (fresh ? "/fresh" : "")).c_str(), BM_Process, args,
            fresh)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

const bool kRegistered = [] {
    Register("cp", {"cp", "IN", "OUT"});
    Register("convert", {RASTO_CLI, "convert", "IN", "OUT"});
    Register("apply_negative", {RASTO_CLI, "apply", "IN", "OUT", "negative"});
    return true;
}();

} // namespace
