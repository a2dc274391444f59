// Replacing a file safely. The new file is always written whole beside the target, in the
// target's own folder, and only then renamed over it; nothing else ever writes the target, and
// no save uses the temporary folder. A failed or interrupted save leaves the old file as it was.
//
//   - A symbolic link (also a dangling one) is written through: the file it points to gets the
//     new bytes and the link stays a link.
//   - An existing file keeps its permissions, and its owner and group where the process may set
//     them. A file without write permission is refused and left as it was.
//   - The new file is made unnamed in the target's folder, so that it vanishes with the process
//     if the save never completes (a named scratch file with a short name where the file system
//     cannot do that). A folder that takes no new file refuses the save, and the file stays.
//   - A file with several hard links is replaced under the name saved only: that name gets the
//     new file, and its other names keep the old one.
//   - A save killed while the new file has a scratch name (all along where the file system
//     makes no unnamed file, else only between naming the complete file and the rename) leaves
//     that file, named ".rasto-" and eight hexadecimal digits, beside the target.
//   - With Durability::Flushed the new bytes reach the disk before they replace the old ones.
//     With Durability::Lazy they reach it when the system writes them back; a crash of the
//     system before that may leave the target with neither its old bytes nor the new ones.
//
// Every failure throws Error (its own text, which the commands replace with theirs) and removes
// the new file; the target is never left half-written.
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
