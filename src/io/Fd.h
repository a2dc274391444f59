// File descriptors and the transfers of many pieces of memory a call, shared by opening and
// saving files.
//
// Fd owns a descriptor and closes it once: when it goes, or at Reset or Close, so no path that
// leaves early closes one by hand. ReadPiecesAt and WritePieces move a list of pieces in order
// with as few system calls as the pieces allow (preadv, writev, IOV_MAX pieces a call), resuming
// after short transfers and interruptions. They throw nothing: an error is their result, with
// errno set, and each caller throws its own error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rasto {

class Fd {
public:
    explicit Fd(int fd = -1) : FFd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    void Reset(int fd) {
        Close();
        FFd = fd;
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // False when closing reports an error (the last writes may not have reached the file).
    bool Close();

private:
    int FFd;
};

// Pieces of memory filled, or written, one after another.
using BytePieces = std::span<const std::span<std::uint8_t>>;
using ConstBytePieces = std::span<const std::span<const std::uint8_t>>;

// Reads fd's bytes from `offset` on into the pieces, each filled before the next. Returns how
// many it read in all, fewer when the file ends sooner; nothing on a read error.
std::optional<std::size_t> ReadPiecesAt(int fd, BytePieces pieces, std::size_t offset);
// Writes every piece at fd's position, in order. False on an error (EFBIG past a file-size limit
// among them, when the signal is ignored) or when the file takes no more bytes.
bool WritePieces(int fd, ConstBytePieces pieces);

} // namespace rasto
