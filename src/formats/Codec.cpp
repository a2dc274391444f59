/*
 * Picks the starting bitmap by what a decoder's drawing promises to set, runs the drawing on it
 * and returns the result.
 */
#include "Codec.h"

#include "raster/Error.h"

namespace rasto {

namespace {

// The bitmap a drawing that sets what `covers` says starts on.
Bitmap StartFor(int width, int height, Covers covers) {
    switch (covers) {
    case Covers::EveryByte:
        // Nothing here checks the promise: a byte the drawing skips stays in the result as
        // whatever the memory held.
        return Bitmap::Unfilled(width, height, PixelFormat::Device);
    case Covers::EveryPixel:
        return Bitmap(width, height, PixelFormat::Device);
    case Covers::Part:
        break;
    }
    return Bitmap(width, height); // white
}

} // namespace

Bitmap DrawOverWhite(int width, int height, const std::function<void(Bitmap& target)>& draw,
                     Covers covers, const PictureLimits& limits) {
    if (!limits.Fits(width, height, BitsPerPixel(PixelFormat::Device))) throw Error(kTooLargeText);
    Bitmap target = StartFor(width, height, covers);
    // If the drawing throws, the error goes on to the caller and the half-drawn target is
    // destroyed.
    draw(target);
    return target;
}

} // namespace rasto
