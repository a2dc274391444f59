#include "Compress.h"

#include "document/Files.h"

namespace rasto {

std::vector<std::uint8_t> TCompress::CompressToStream(const Bitmap& bitmap) const {
    TJPEGImage jpeg;
    jpeg.Settings.PixelFormat = PixelFormat;
    jpeg.Settings.Performance = Performance;
    jpeg.Settings.Grayscale = Grayscale;
    jpeg.Settings.Scale = Scale;
    jpeg.Settings.CompressionQuality = CompressionQuality;
    jpeg.Settings.ProgressiveEncoding = Progressive;
    jpeg.Assign(bitmap);
    return jpeg.SaveToStream();
}

void TCompress::CompressToFile(const Bitmap& bitmap, const std::string& fileName) const {
    WriteFileAtomic(fileName, CompressToStream(bitmap));
}

} // namespace rasto
