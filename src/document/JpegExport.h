// The JPEG export's file: what TCompress makes of a bitmap, written to a named file.
#pragma once

#include "SafeSave.h"
#include "formats/Compress.h"

#include <string>

namespace rasto {

// Creates or replaces the file, which changes only once the whole file is written. Throws Error
// on a JPEG or file error.
void CompressToFile(const TCompress& compress, const Bitmap& bitmap, const std::string& fileName,
                    Durability durability = Durability::Flushed);

} // namespace rasto
