// The JPEG reader as File > Open uses it, on a true-colour and on a 256-colour screen, and the
// writer on what was read: any input either loads within the limits or throws Error.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "raster/Error.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    for (int depth : {32, 8}) {
        try {
            rasto::Bitmap picture =
                rasto::DecodePicture(rasto::FileKind::Jpeg, bytes, rasto::fuzz::FuzzDisplay(depth));
            rasto::fuzz::TouchEveryPixel(picture);
            if (depth == 32) (void)rasto::EncodePicture(rasto::FileKind::Jpeg, picture);
        } catch (const rasto::Error&) {
        }
    }
    return 0;
}
