// The picture of a Paste of another program's image bytes of a type the program decodes itself:
//   image/png, image/bmp, image/jpeg, image/gif   in the order a paste prefers them
// Each is decoded as a file of that kind opens on a screen of full colour, straight into the
// document's device-format picture, a BMP's colours written in the device format a band of rows
// at a time (ReadBmpAsDevice): nothing beside the picture but the bytes and a decoder's rows.
#pragma once

#include "raster/Bitmap.h"
#include "raster/PixelFormat.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace rasto {

inline constexpr const char* kPasteFailedText = "Nie można wkleić obrazka.";

// The types above, in that order.
std::span<const std::string_view> PastedBytesTypes();

// The picture of `bytes` of one of those types (0 bytes of BMP are an empty picture, as an empty
// file is); an empty picture for any other type. A picture past `limits` throws
// Error(kTooLargeText) before it is decoded, bytes that are no picture of their type
// Error(kPasteFailedText), a lack of memory Error(kOutOfMemoryText) or std::bad_alloc.
Bitmap PastedBytesPicture(std::string_view type, std::span<const std::uint8_t> bytes,
                          const PictureLimits& limits = {});

} // namespace rasto
