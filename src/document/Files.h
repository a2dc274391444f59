// Opening and saving pictures by file name. The format is chosen by the name's extension alone,
// never by the contents:
//   ".BMP"                   the bitmap's own BMP reader and writer; the picture keeps its format
//   ".JPG", ".JPEG", ".JPE"  JPEG
//   ".GIF"                   GIF
//   ".PCX"                   PCX read (a BMP stream is accepted too); saved as BMP data
// JPEG, GIF and PCX pictures open in the device format, drawn over white.
//
// Failures throw Error with the fixed texts kOpenFailedText and kSaveFailedText; the codec's own
// text is not passed on. Saving writes a new file beside the target and renames it over the
// target only when complete, so a failed save never damages an existing file (SafeSave.h).
#pragma once

#include "SafeSave.h"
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

enum class FileKind { None, Bmp, Jpeg, Gif, Pcx };

// From the last "." to the end, ASCII letters upper-cased; empty when a path separator
// ("\\", "/" or ":") follows that ".".
std::string FileExtension(std::string_view name);
FileKind KindOfName(std::string_view name);

// The codecs behind the table, on bytes. They throw the codec's own Error.
Bitmap DecodePicture(FileKind kind, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodePicture(FileKind kind, const Bitmap& picture);

// How JPEG, GIF and PCX pictures open: a white device-format bitmap of the picture's size, checked
// against the bitmap limits before anything else is allocated, with the picture drawn on it at
// 0, 0 by `draw`. Whatever the drawing leaves untouched (a GIF's transparent pixels) stays white.
// `covers` promises that the drawing sets every pixel; the white is then not painted first, which
// gives the same picture sooner.
Bitmap DrawOverWhite(int width, int height, const std::function<void(Bitmap& target)>& draw,
                     bool covers = false);

// Whole commands on files: throw Error(kOpenFailedText) / Error(kSaveFailedText).
Bitmap OpenPicture(const std::string& path);
// Saving replaces the file as WriteFileAtomic does (SafeSave.h).
void SavePicture(const Bitmap& picture, const std::string& path,
                 Durability durability = Durability::Flushed);

// Plain file access used by the commands above; throws Error on any failure.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

} // namespace rasto
