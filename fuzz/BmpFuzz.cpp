// The BMP reader as File > Open uses it: any input either loads within the limits or throws Error.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "raster/Error.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        rasto::Bitmap picture =
            rasto::DecodePicture(rasto::FileKind::Bmp, {data, size}, rasto::fuzz::FuzzDisplay());
        // Touch every pixel and write the picture back: both must stay inside the buffers.
        rasto::fuzz::TouchEveryPixel(picture);
        (void)picture.SaveToStream();
    } catch (const rasto::Error&) {
    }
    return 0;
}
