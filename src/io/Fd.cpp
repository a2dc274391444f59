#include "Fd.h"

#include <cerrno>
#include <climits>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace rasto {

bool Fd::Close() {
    if (FFd < 0) return true;
    const bool ok = ::close(FFd) == 0;
    FFd = -1;
    return ok;
}

namespace {

// Moves the pieces by `call(parts, count, done)` (one preadv or writev of `count` iovecs, `done`
// bytes into the transfer), resuming where a call stopped short. Returns the bytes moved, fewer
// than the pieces hold when a call moves none (the end of the file); nothing on an error.
template <class Piece, class Call>
std::optional<std::size_t> Transfer(std::span<const Piece> pieces, Call&& call) {
    std::vector<iovec> parts;
    std::size_t done = 0;
    for (std::size_t first = 0; first < pieces.size();) {
        parts.clear();
        for (; first < pieces.size() && parts.size() < IOV_MAX; ++first)
            parts.push_back(
                {const_cast<std::uint8_t*>(pieces[first].data()), pieces[first].size()});
        iovec* part = parts.data();
        int left = static_cast<int>(parts.size());
        while (left > 0) {
            const ssize_t n = call(part, left, done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            std::size_t got = static_cast<std::size_t>(n);
            done += got;
            for (; left > 0 && got >= part->iov_len; --left, ++part) got -= part->iov_len;
            if (left == 0) break;
            if (n == 0) return done;
            part->iov_base = static_cast<std::uint8_t*>(part->iov_base) + got;
            part->iov_len -= got;
        }
    }
    return done;
}

} // namespace

std::optional<std::size_t> ReadPiecesAt(int fd, BytePieces pieces, std::size_t offset) {
    return Transfer(pieces, [fd, offset](const iovec* parts, int count, std::size_t done) {
        return ::preadv(fd, parts, count, static_cast<off_t>(offset + done));
    });
}

bool WritePieces(int fd, ConstBytePieces pieces) {
    std::size_t total = 0;
    for (std::span<const std::uint8_t> piece : pieces) total += piece.size();
    const std::optional<std::size_t> done =
        Transfer(pieces, [fd](const iovec* parts, int count, std::size_t) {
            return ::writev(fd, parts, count);
        });
    return done && *done == total;
}

} // namespace rasto
