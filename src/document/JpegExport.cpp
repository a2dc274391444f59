/*
 * Joins the JPEG compressor to the atomic writer, so a compression error leaves an existing target
 * unchanged.
 */
#include "JpegExport.h"

#include "SafeSave.h"

namespace rasto {

void CompressToFile(const TCompress& compress, const Bitmap& bitmap, const std::string& fileName,
                    Durability durability) {
    WriteFileAtomic(fileName, compress.CompressToStream(bitmap), durability);
}

} // namespace rasto
