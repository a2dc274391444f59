// The GIF reader as File > Open uses it: any input either loads within the limits or throws Error,
// and what loads is the picture that the frame's whole indices draw. What loads, up to 128 x 128
// pixels, is saved as GIF again where it can be (up to 256 colours) and must read back the same,
// so the writer and the reader are held to each other on the pictures the fuzzer finds.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "formats/GIFImage.h"
#include "raster/Bitmap.h"
#include "raster/Error.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// The pictures the writer is tried on: writing, reading back and comparing cost several times the
// decoding, so only the smaller pictures the limits let through (the writer's codes reach their
// longest well within them).
constexpr std::uint64_t kWriterPixels = 128 * 128;

void ReadsBack(const rasto::Bitmap& picture) {
    std::vector<std::uint8_t> file;
    try {
        file = rasto::EncodePicture(rasto::FileKind::Gif, picture);
    } catch (const rasto::Error&) {
        return; // more than 256 colours, or an index past a short palette
    }
    rasto::Bitmap again =
        rasto::DecodePicture(rasto::FileKind::Gif, file, rasto::fuzz::FuzzDisplay());
    if (picture.Format() == again.Format()) {
        if (!rasto::SamePicture(again, picture)) std::abort();
        return;
    }
    rasto::fuzz::AbortUnlessSameColours(again, picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    rasto::Bitmap picture;
    try {
        picture = rasto::DecodePicture(rasto::FileKind::Gif, bytes, rasto::fuzz::FuzzDisplay());
    } catch (const rasto::Error&) {
        return 0;
    }
    // The open draws each row as it is decoded, or decodes pixels straight into the picture;
    // drawing the whole frame's indices afterwards must give the same bytes.
    rasto::TGIFImage whole(rasto::fuzz::FuzzDisplay());
    whole.LoadFromStream(bytes);
    rasto::Bitmap drawn(whole.Width(), whole.Height());
    whole.Draw(drawn);
    if (!rasto::SamePicture(drawn, picture)) std::abort();
    if (std::uint64_t(picture.Width()) * picture.Height() <= kWriterPixels) {
        ReadsBack(picture);
        // The other writer paths: palette indices, and the 216-colour reduction.
        rasto::Bitmap indexed = picture;
        indexed.SetPixelFormat(rasto::PixelFormat::Bit8);
        ReadsBack(indexed);
        rasto::Bitmap direct = picture;
        direct.SetPixelFormat(rasto::PixelFormat::Bit24);
        (void)rasto::DecodePicture(rasto::FileKind::Gif,
                                   rasto::EncodePicture(rasto::FileKind::Gif, direct));
        // The drawing of a screen of 256 colours or fewer, over a picture of another format.
        rasto::TGIFImage gif(rasto::fuzz::FuzzDisplay());
        gif.LoadFromStream(bytes);
        gif.DitherOnDraw = true;
        rasto::Bitmap low(picture.Width(), picture.Height(), rasto::PixelFormat::Bit24);
        gif.Draw(low, -1, 1);
    }
    return 0;
}
