// rasto-cli as a whole process on a 36 MB BMP (4000 x 3000, 24 bits), beside `cp` of the same file
// in the same run: convert to BMP (also flushed, as the editor saves), and apply negative, each
// onto an existing OUT, a new one, and one with a second hard link. Each figure is the wall time of
// one process from start to exit; its peak memory (ru_maxrss) is the counter maxrss_MB.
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
#include <utility>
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

// What OUT is when each process starts: the file the one before it wrote, gone, or that file with
// a second hard link (made again before each process).
enum class Out { Replaced, Fresh, HardLinked };

void BM_Process(benchmark::State& state, std::vector<std::string> args, Out out) {
    const Files& files = TheFiles();
    for (std::string& a : args) {
        if (a == "IN") a = files.Input.string();
        if (a == "OUT") a = files.Output.string();
    }
    const fs::path second = files.Dir / "second.bmp";
    long maxRss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (out == Out::Fresh) fs::remove(files.Output);
        fs::remove(second);
        if (out == Out::HardLinked && fs::exists(files.Output))
            fs::create_hard_link(files.Output, second);
        state.ResumeTiming();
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
    for (auto [out, suffix] : {std::pair{Out::Replaced, ""}, std::pair{Out::Fresh, "/fresh"},
                               std::pair{Out::HardLinked, "/hard_linked"}})
        benchmark::RegisterBenchmark((std::string("BM_Process/") + name + suffix).c_str(),
                                     BM_Process, args, out)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

const bool kRegistered = [] {
    Register("cp", {"cp", "IN", "OUT"});
    Register("convert", {RASTO_CLI, "convert", "IN", "OUT"});
    Register("convert_sync", {RASTO_CLI, "convert", "--sync", "IN", "OUT"});
    Register("apply_negative", {RASTO_CLI, "apply", "IN", "OUT", "negative"});
    return true;
}();

} // namespace
