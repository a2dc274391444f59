// While a MemoryCap lives, the process may map only `headroom` bytes more than it has mapped
// now, so a large allocation fails as it does on a machine that is out of memory, while the
// small ones of the code under test still succeed. The pixel memory kept for reuse goes back
// first, as it would serve a large allocation.
#pragma once

#include "raster/Bitmap.h"

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace rasto {

class MemoryCap {
public:
    explicit MemoryCap(std::size_t headroom) {
        ReleaseKeptPixelMemory();
        if (getrlimit(RLIMIT_AS, &FOld) != 0) return;
        rlimit cap = FOld;
        cap.rlim_cur = MappedBytes() + headroom;
        if (FOld.rlim_max != RLIM_INFINITY && cap.rlim_cur > FOld.rlim_max) return;
        FActive = setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~MemoryCap() {
        if (FActive) setrlimit(RLIMIT_AS, &FOld);
    }
    MemoryCap(const MemoryCap&) = delete;
    MemoryCap& operator=(const MemoryCap&) = delete;

    bool Active() const { return FActive; }

private:
    // VmSize of /proc/self/status: the address space the process has mapped.
    static std::size_t MappedBytes() {
        std::ifstream status("/proc/self/status");
        std::string key;
        std::size_t kb = 0;
        while (status >> key) {
            if (key == "VmSize:") {
                status >> kb;
                break;
            }
            status.ignore(1 << 20, '\n');
        }
        return kb * 1024;
    }

    rlimit FOld{};
    bool FActive = false;
};

} // namespace rasto
