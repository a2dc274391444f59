// Bytes in memory served as a file serves them: a decoder takes them for a file's (InMemory() is
// false) and reads them through ReadAt and ReadPiecesAt, never where they stand; the largest and
// the total of the reads asked for are remembered.
#pragma once

#include "io/ByteSource.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace rasto::test {

class FileLikeSource final : public ByteSource {
public:
    explicit FileLikeSource(std::span<const std::uint8_t> bytes) : FBytes(bytes) {
        FStart = bytes.first(std::min(bytes.size(), kFileStartBytes));
        FSize = bytes.size();
    }

    bool InMemory() const override { return false; }
    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t n) const override {
        Largest = std::max(Largest, n);
        Total += n;
        n = Available(offset, n);
        if (n) std::memcpy(out, FBytes.data() + offset, n);
        return n;
    }
    mutable std::size_t Largest = 0, Total = 0;

private:
    std::span<const std::uint8_t> FBytes;
};

} // namespace rasto::test
