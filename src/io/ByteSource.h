// Where a decoder's bytes come from: a file opened for reading, or bytes in memory, behind one
// small interface, so that each format has one decoder for both.
//
// A source tells its size and holds its first bytes at hand; the rest is read at any offset,
// into one buffer or into many pieces at a call. Reads never go past Size() and give fewer bytes
// than asked only where the bytes end: a file that shrinks while it is read ends where its reads
// end, so a decoder sees a shorter file, never a fault. A read error throws
// Error("Cannot read file"); bytes in memory cannot fail.
//
// A decoder reads bytes in memory where they stand (InMemory(), Start() is then all of them),
// and a file through reads: in order through a SourceWindow, straight into the picture by
// ReadPiecesAt, or, where its format needs the whole file at once, into WholeBytes.
#pragma once

#include "Fd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace rasto {

// The first bytes of a file read when it is opened: enough for every kind's headers.
inline constexpr std::size_t kFileStartBytes = 64 * 1024;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    std::size_t Size() const { return FSize; }
    // The first min(Size(), kFileStartBytes) bytes, or all of them when the source is in memory.
    std::span<const std::uint8_t> Start() const { return FStart; }
    // Whether Start() holds every byte, to be read where it stands.
    virtual bool InMemory() const { return FStart.size() == FSize; }

    // Up to n bytes from offset into out; how many there were.
    virtual std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t n) const = 0;
    // The bytes from offset on into the pieces, each filled before the next; how many in all.
    // Unless a source does better, a ReadAt for each piece.
    virtual std::size_t ReadPiecesAt(std::size_t offset, BytePieces pieces) const;

protected:
    ByteSource() = default;
    // The bytes from `offset` to Size() that a read of n may give.
    std::size_t Available(std::size_t offset, std::size_t n) const {
        return offset < FSize ? std::min(n, FSize - offset) : 0;
    }

    std::span<const std::uint8_t> FStart;
    std::size_t FSize = 0;
};

// Bytes in memory, read where they are; they must outlive the source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes);

    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t n) const override;
};

// A regular file, opened and its first bytes read. A folder, device or pipe is refused before it
// is opened (opening some devices acts on them), and so is a file larger than `maxSize`, before
// any of it is read: both throw Error("Cannot open file"). A file that turns out shorter than
// its size said while its first bytes are read is the source of the bytes it still held.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path, std::uint64_t maxSize = UINT64_MAX);

    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t n) const override;
    std::size_t ReadPiecesAt(std::size_t offset, BytePieces pieces) const override;

private:
    Fd FFile;
    std::unique_ptr<std::uint8_t[]> FStartBytes;
};

// Reads of a source in order, a window at a time, for a decoder that reads a file piece by
// piece: bytes in memory are read where they stand, a file's `capacity` bytes a call. Each
// decoding has its own.
class SourceWindow {
public:
    explicit SourceWindow(const ByteSource& source, std::size_t capacity = kFileStartBytes);

    std::size_t Size() const { return FSource.Size(); }

    // The bytes from offset on that the window holds, read there first when it does not hold
    // that byte; none where the source ends.
    std::span<const std::uint8_t> At(std::size_t offset);
    // Up to n bytes from offset into out; how many there were.
    std::size_t Read(std::size_t offset, std::uint8_t* out, std::size_t n);

private:
    const ByteSource& FSource;
    const bool FInMemory;
    const std::size_t FCapacity;
    std::unique_ptr<std::uint8_t[]> FWindow; // a file's bytes from FWindowAt, FFilled of them
    std::size_t FWindowAt = 0, FFilled = 0;
};

// All of a source's bytes at once, for a format read as a whole: bytes in memory where they
// stand; a file's in a block of Allocator's memory, not cleared before it is read (the first
// bytes copied from Start(), the rest read after them). A file that shrank meanwhile gives the
// bytes it still held.
template <class Allocator> class WholeBytes {
public:
    explicit WholeBytes(const ByteSource& source) {
        if (source.InMemory()) {
            FBytes = source.Start();
            return;
        }
        FCapacity = source.Size();
        FBlock = Allocator().allocate(FCapacity);
        const std::span<const std::uint8_t> start = source.Start();
        if (!start.empty()) std::memcpy(FBlock, start.data(), start.size());
        try {
            FBytes = {FBlock, start.size() + source.ReadAt(start.size(), FBlock + start.size(),
                                                           FCapacity - start.size())};
        } catch (...) {
            Allocator().deallocate(FBlock, FCapacity);
            throw;
        }
    }
    ~WholeBytes() {
        if (FBlock) Allocator().deallocate(FBlock, FCapacity);
    }
    WholeBytes(const WholeBytes&) = delete;
    WholeBytes& operator=(const WholeBytes&) = delete;

    std::span<const std::uint8_t> Bytes() const { return FBytes; }

private:
    std::uint8_t* FBlock = nullptr;
    std::size_t FCapacity = 0;
    std::span<const std::uint8_t> FBytes;
};

} // namespace rasto
