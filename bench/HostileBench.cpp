// rasto-cli info on small hostile files (HostileCases.h), a process a pass, each with the
// process's own peak memory (GNU time) and its exit status (0 opened, 1 refused), beside a plain
// fill of the bytes of the picture the file asks for, in the same run: a picture's open may take
// its memory and the time of that fill, and not much more.
//
// `hostile_bench --write_to=DIR` writes the files into DIR for measuring by hand
// (`/usr/bin/time -v rasto-cli info DIR/scans.jpg`) and runs nothing.
#include "BenchSupport.h"
#include "HostileCases.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace rasto;

namespace {

void WriteCases(const fs::path& dir) {
    fs::create_directories(dir);
    for (const bench::HostileCase& c : bench::HostileCases()) {
        const std::vector<std::uint8_t> bytes = c.Make();
        std::ofstream(dir / c.File, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
}

const fs::path& Folder() {
    static const fs::path dir = [] {
        const fs::path d =
            fs::temp_directory_path() / ("rasto-hostile-bench-" + std::to_string(::getpid()));
        WriteCases(d);
        return d;
    }();
    return dir;
}

void BM_CliInfo(benchmark::State& state, const bench::HostileCase& c) {
    const fs::path file = Folder() / c.File;
    const std::string command = std::string(RASTO_CLI) + " info " + file.string();
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    bench::TimeTool(state, command + " > /dev/null 2>&1; exit 0");
    state.counters["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
    state.counters["picture_MB"] = static_cast<double>(c.PictureBytes(c.OpenBits)) / (1 << 20);
}

// Fresh memory of the picture's size filled each pass, in a child process: the memory would stay
// this process's peak, which every process it starts afterwards would report as its own.
void BM_PlainFill(benchmark::State& state, const bench::HostileCase& c) {
    const std::size_t bytes = c.PictureBytes(c.OpenBits);
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const auto start = std::chrono::steady_clock::now();
            // A mapping of its own in small pages, as the pictures' own memory is.
            void* p =
                ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            std::memset(p, 0xFF, bytes);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (void)!::write(pipeFds[1], &seconds, sizeof seconds);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        double seconds = 0;
        (void)!::read(pipeFds[0], &seconds, sizeof seconds);
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);
        state.SetIterationTime(seconds);
    }
    state.counters["picture_MB"] = static_cast<double>(bytes) / (1 << 20);
}

const bool kRegistered = [] {
    for (const bench::HostileCase& c : bench::HostileCases()) {
        benchmark::RegisterBenchmark((std::string("BM_CliInfo/") + c.Name).c_str(), BM_CliInfo, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_PlainFill/") + c.Name).c_str(), BM_PlainFill,
                                     c)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    const std::string flag = "--write_to=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) {
            WriteCases(argv[i] + flag.size());
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
