// The PNG reader as File > Open uses it: any input either loads within the limits or throws Error.
// What loads is saved as PNG again and must read back the same, so the writer and the reader are
// held to each other on every picture the fuzzer finds; an 8-bit copy of it goes through the
// palette writer too.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "raster/Error.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void ReadsBack(const rasto::Bitmap& picture) {
    rasto::fuzz::AbortUnlessSameColours(
        rasto::DecodePicture(rasto::FileKind::Png,
                             rasto::EncodePicture(rasto::FileKind::Png, picture),
                             rasto::fuzz::FuzzDisplay()),
        picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    rasto::Bitmap picture;
    try {
        picture = rasto::DecodePicture(rasto::FileKind::Png, bytes, rasto::fuzz::FuzzDisplay());
    } catch (const rasto::Error&) {
        return 0;
    }
    rasto::fuzz::TouchEveryPixel(picture);
    if (picture.Empty()) std::abort(); // a PNG has pixels
    ReadsBack(picture);
    if (std::uint64_t(picture.Width()) * picture.Height() <= 65536) {
        rasto::Bitmap indexed = picture;
        indexed.SetPixelFormat(rasto::PixelFormat::Bit8);
        ReadsBack(indexed);
    }
    return 0;
}
