// Replacing a file safely. The new bytes are written in full before anything happens to the old
// file, so a failed or interrupted save leaves the old file as it was and no scratch file behind.
//
//   - A symbolic link (also a dangling one) is written through: the file it points to gets the
//     new bytes and the link stays a link.
//   - An existing file keeps its permissions, and its owner and group where the process may set
//     them. A file without write permission is refused and left as it was.
//   - Usually the new file is made unnamed in the target's folder (a named scratch file with a
//     short name where the file system cannot do that) and renamed over the target when complete.
//   - A file with several hard links, or a writable file in a folder that cannot take a new file,
//     is rewritten in place once the new bytes are complete elsewhere, so its links stay.
//   - With Durability::Flushed the new bytes reach the disk before they replace the old ones.
//     With Durability::Lazy they reach it when the system writes them back; a crash of the
//     system before that may leave the target with neither its old bytes nor the new ones.
//
// Every failure throws Error; the write functions never leave a half-written target behind
// except when a rewrite in place itself fails midway (the price of keeping hard links).
#pragma once

#include "io/Fd.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace rasto {

enum class Durability {
    Flushed, // the editor's saves: fdatasync before the rename
    Lazy,    // batch tools: flushing is left to the system
};

// `produce` hands the file's bytes to the sink in order (pieces given by WritePieces are written
// where they are, many a call); an exception from it fails the write.
void WriteFileAtomic(const std::string& path, const std::function<void(ByteSink&)>& produce,
                     Durability durability = Durability::Flushed);
// The file's bytes as pieces in order, written where they are.
using FilePieces = ConstBytePieces;
void WriteFileAtomic(const std::string& path, FilePieces pieces,
                     Durability durability = Durability::Flushed);
void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes,
                     Durability durability = Durability::Flushed);

// A file-size limit (RLIMIT_FSIZE) then fails a write with an error instead of killing the
// process. Called once at start by the programs that save files.
void IgnoreFileSizeSignal();

} // namespace rasto
