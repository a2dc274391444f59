// A bounds-checked little-endian reader over a byte span. Every codec reads through it: a read
// past the end throws Error with the codec's own text instead of touching memory it does not own.
#pragma once

#include "Error.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace rasto {

class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> bytes, std::string errorText)
        : FBytes(bytes), FError(std::move(errorText)) {}

    std::size_t Size() const { return FBytes.size(); }
    std::size_t Pos() const { return FPos; }
    std::size_t Left() const { return FBytes.size() - FPos; }
    bool AtEnd() const { return FPos >= FBytes.size(); }
    void Seek(std::size_t pos) {
        if (pos > FBytes.size()) Fail();
        FPos = pos;
    }
    void Skip(std::size_t n) {
        if (n > Left()) Fail();
        FPos += n;
    }

    std::uint8_t U8() {
        if (FPos >= FBytes.size()) Fail();
        return FBytes[FPos++];
    }
    std::uint16_t U16() {
        Need(2);
        std::uint16_t v = static_cast<std::uint16_t>(FBytes[FPos] | (FBytes[FPos + 1] << 8));
        FPos += 2;
        return v;
    }
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v = std::uint32_t(FBytes[FPos]) | (std::uint32_t(FBytes[FPos + 1]) << 8) |
                          (std::uint32_t(FBytes[FPos + 2]) << 16) |
                          (std::uint32_t(FBytes[FPos + 3]) << 24);
        FPos += 4;
        return v;
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    // The next n bytes, consumed.
    std::span<const std::uint8_t> Take(std::size_t n) {
        Need(n);
        auto s = FBytes.subspan(FPos, n);
        FPos += n;
        return s;
    }
    void Read(void* dst, std::size_t n) {
        auto s = Take(n);
        if (n) std::memcpy(dst, s.data(), n);
    }

    [[noreturn]] void Fail() const { throw Error(FError); }

private:
    std::span<const std::uint8_t> FBytes;
    std::string FError;
    std::size_t FPos = 0;

    void Need(std::size_t n) const {
        if (n > Left()) Fail();
    }
};

} // namespace rasto
