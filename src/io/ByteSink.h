// Where an encoder's bytes go: a file being written, a buffer growing in memory, a test's check.
//
// Bytes arrive in order, by Write for bytes made one piece at a time, or by WritePieces for
// pieces that stand elsewhere already (a picture's rows): a file takes those where they are,
// many pieces a system call, any other sink as a Write each. Bytes handed over need stay valid
// only during the call. A sink that fails throws; what it took before is then no file.
#pragma once

#include "Fd.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rasto {

class ByteSink {
public:
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
    virtual void WritePieces(ConstBytePieces pieces) {
        for (std::span<const std::uint8_t> piece : pieces) Write(piece.data(), piece.size());
    }
    void operator()(const std::uint8_t* data, std::size_t size) { Write(data, size); }

protected:
    ByteSink() = default;
    ~ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
};

// A sink that hands each piece to a function of (data, size).
template <class Function> class FunctionSink final : public ByteSink {
public:
    explicit FunctionSink(Function function) : FFunction(std::move(function)) {}
    void Write(const std::uint8_t* data, std::size_t size) override { FFunction(data, size); }

private:
    Function FFunction;
};

// A sink that appends to a buffer in memory.
class BufferSink final : public ByteSink {
public:
    explicit BufferSink(std::vector<std::uint8_t>& bytes) : FBytes(bytes) {}
    void Write(const std::uint8_t* data, std::size_t size) override {
        FBytes.insert(FBytes.end(), data, data + size);
    }

private:
    std::vector<std::uint8_t>& FBytes;
};

} // namespace rasto
