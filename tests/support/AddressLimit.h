// Running a piece of a test under a limit of the address space, in a child process that the
// limit binds alone: a routine that would take memory of a picture's size then fails there.
// The address sanitizer reserves far more address space than any such limit; tests skip there.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RASTO_ADDRESS_LIMITS 0
#else
#define RASTO_ADDRESS_LIMITS 1
#endif

namespace rasto::test {

// The address space this process takes now (VmSize), in bytes.
inline std::uint64_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

inline void LimitAddressSpace(std::uint64_t bytes) {
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

// The exit status of `body` run in a child process: its result, 100 when it threw, -1 when the
// child did not end by itself.
inline int ExitStatusInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int result = 100;
        try {
            result = body();
        } catch (...) {
        }
        _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace rasto::test
