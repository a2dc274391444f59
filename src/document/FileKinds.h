// The kinds of picture file, in one table: each kind's name endings, the file dialogs' entries
// for them, and its codec's decoder (over a file or bytes in memory) and encoder. The extension
// lookup, both file dialogs, rasto-cli and the fuzzers read it; adding a format is its codec and
// one row here.
//
// The format is chosen by the name's extension alone, never by the contents:
//   ".GIF"                   GIF
//   ".PCX"                   PCX read (a BMP stream is accepted too); saved as BMP data
//   ".JPG", ".JPEG", ".JPE"  JPEG (".JPE" has no dialog entry; it opens when typed)
//   ".BMP"                   the bitmap's own BMP reader and writer; the picture keeps its format
//   ".PNG"                   PNG
// JPEG, GIF, PCX and PNG pictures open in the device format, drawn over white.
#pragma once

#include "formats/Codec.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rasto {

enum class FileKind { None, Bmp, Jpeg, Gif, Pcx, Png };

struct FileExtensionInfo {
    const char* Extension;  // upper case, with its dot: ".JPG"
    const char* FilterText; // the file dialogs' entry for it, or nullptr when they list none
};

struct FileKindInfo {
    FileKind Kind;
    std::span<const FileExtensionInfo> Extensions;
    DecodeFunction Decode;
    EncodeFunction Encode;
    // Whether a file whose first bytes are these (up to kFileStartBytes of them, all of a smaller
    // file) may be of this kind: Decode reads its rest only then.
    bool (*MayStart)(std::span<const std::uint8_t> start);
    // The save dialog's entry chosen at start; a name typed without an extension gets this one.
    bool SaveDefault;
};

// No picture within the bitmap limits needs a file larger than this, whatever its kind.
inline constexpr std::uint64_t kMaxPictureFileBytes = 2ull << 30;

// In the order the dialogs list them.
std::span<const FileKindInfo> FileKinds();
const FileKindInfo& FileKindRow(FileKind kind); // kind is not None

// From the last "." to the end, ASCII letters upper-cased; empty when a path separator
// ("\\", "/" or ":") follows that ".".
std::string FileExtension(std::string_view name);
// The kind of a file name's extension; None when no row has it.
FileKind KindOfName(std::string_view name);

// The file dialogs' entries, text and patterns in one ("GIF Image  (*.gif)"): the save dialog
// lists every extension that has an entry, the open dialog the same after "All (...)", the
// patterns of all of them.
std::vector<std::string> OpenFilters();
std::vector<std::string> SaveFilters();
// The entry of SaveFilters() chosen at start, and the extension (lower case, no dot) a name
// typed without one gets.
int DefaultSaveFilter();
std::string DefaultSaveSuffix();

} // namespace rasto
