// Opening and saving pictures by file name, the format chosen by the name's extension through the
// table of FileKinds.h.
//
// Failures throw Error with the fixed texts kOpenFailedText and kSaveFailedText; the codec's own
// text is not passed on. Opening hands the file to its kind's decoder, which reads it as it needs
// (a file that changes meanwhile gives the picture or the failure, never a fault); a folder,
// device or pipe fails at once, and so does a file larger than any picture can need or whose
// first bytes begin no file of its kind, before the rest of it is read. Saving writes a new file
// beside the target and renames it over the target only when complete, so a failed save never
// damages an existing file (SafeSave.h). A picture with no pixels is saved only as a file that its
// kind opens again as a picture of that size: the encoder's, else an empty file (BMP data: an
// empty file; GIF: a file of an empty frame); JPEG has no such file, and that save fails.
#pragma once

#include "FileKinds.h"
#include "SafeSave.h"
#include "formats/Codec.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rasto {

inline constexpr const char* kOpenFailedText = "Nie można otworzyć pliku.";
inline constexpr const char* kSaveFailedText = "Nie można zapisać pliku.";

// The decoders and encoders of the table, on bytes in memory. They throw the codec's own Error.
Bitmap DecodePicture(FileKind kind, std::span<const std::uint8_t> bytes,
                     const DisplayFacts& display = {});
std::vector<std::uint8_t> EncodePicture(FileKind kind, const Bitmap& picture);

// Whole commands on files: throw Error(kOpenFailedText) / Error(kSaveFailedText).
Bitmap OpenPicture(const std::string& path, const DisplayFacts& display = {});
// Saving replaces the file as WriteFileAtomic does (SafeSave.h).
void SavePicture(const Bitmap& picture, const std::string& path,
                 Durability durability = Durability::Flushed);

// Plain file access used by the commands above; throws Error on any failure.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

} // namespace rasto
