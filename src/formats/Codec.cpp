#include "Codec.h"

namespace rasto {

Bitmap DrawOverWhite(int width, int height, const std::function<void(Bitmap& target)>& draw,
                     bool covers) {
    // Both constructors throw before allocating when over the limits.
    Bitmap target = covers ? Bitmap(width, height, PixelFormat::Device) : Bitmap(width, height);
    draw(target);
    return target;
}

} // namespace rasto
