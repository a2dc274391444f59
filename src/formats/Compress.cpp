/*
 * Encodes a bitmap by laying the object's properties over JPEGDefaults for one CompressJPEG call.
 */
#include "Compress.h"

namespace rasto {

std::vector<std::uint8_t> TCompress::CompressToStream(const Bitmap& bitmap) const {
    TJPEGSettings settings = JPEGDefaults();
    settings.PixelFormat = PixelFormat;
    settings.Performance = Performance;
    settings.Grayscale = Grayscale;
    settings.Scale = Scale;
    // Passed on without clamping, so an owner that never set it sends 0.
    settings.CompressionQuality = CompressionQuality;
    settings.ProgressiveEncoding = Progressive;
    return CompressJPEG(bitmap, settings);
}

} // namespace rasto
