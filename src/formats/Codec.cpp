#include "Codec.h"

#include "raster/Error.h"

namespace rasto {

Bitmap DrawOverWhite(int width, int height, const std::function<void(Bitmap& target)>& draw,
                     bool covers, const PictureLimits& limits) {
    if (!limits.Fits(width, height, BitsPerPixel(PixelFormat::Device))) throw Error(kTooLargeText);
    Bitmap target = covers ? Bitmap(width, height, PixelFormat::Device) : Bitmap(width, height);
    draw(target);
    return target;
}

} // namespace rasto
