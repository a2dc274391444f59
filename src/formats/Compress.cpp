#include "Compress.h"

#include "document/Files.h"

namespace rasto {

std::vector<std::uint8_t> TCompress::CompressToStream(const Bitmap& bitmap) const {
    TJPEGSettings settings = JPEGDefaults();
    settings.PixelFormat = PixelFormat;
    settings.Performance = Performance;
    settings.Grayscale = Grayscale;
    settings.Scale = Scale;
    settings.CompressionQuality = CompressionQuality;
    settings.ProgressiveEncoding = Progressive;
    return CompressJPEG(bitmap, settings);
}

void TCompress::CompressToFile(const Bitmap& bitmap, const std::string& fileName,
                               Durability durability) const {
    WriteFileAtomic(fileName, CompressToStream(bitmap), durability);
}

} // namespace rasto
