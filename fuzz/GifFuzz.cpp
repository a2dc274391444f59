// The GIF reader as File > Open uses it: any input either loads within the limits or throws Error,
// and what loads is the picture that the frame's whole indices draw. What loads is saved as GIF
// again where it can be (up to 256 colours) and must read back the same, so the writer and the
// reader are held to each other on every picture the fuzzer finds.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "formats/GIFImage.h"
#include "raster/Bitmap.h"
#include "raster/Error.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// The logical screen's size, behind the signature where the reader finds it: at 0 when the first
// three bytes are "GIF" in any case, else at 4.
std::uint64_t ScreenPixels(std::span<const std::uint8_t> b) {
    const bool atStart =
        b.size() >= 3 && (b[0] | 0x20) == 'g' && (b[1] | 0x20) == 'i' && (b[2] | 0x20) == 'f';
    const std::size_t at = atStart ? 6 : 10;
    if (b.size() < at + 4) return 0;
    return std::uint64_t(b[at] | (b[at + 1] << 8)) * std::uint64_t(b[at + 2] | (b[at + 3] << 8));
}

void ReadsBack(const rasto::Bitmap& picture) {
    std::vector<std::uint8_t> file;
    try {
        file = rasto::EncodePicture(rasto::FileKind::Gif, picture);
    } catch (const rasto::Error&) {
        return; // more than 256 colours, or an index past a short palette
    }
    rasto::Bitmap again = rasto::DecodePicture(rasto::FileKind::Gif, file);
    if (picture.Format() == again.Format()) {
        if (!rasto::SamePicture(again, picture)) std::abort();
        return;
    }
    rasto::fuzz::AbortUnlessSameColours(again, picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    // Screens of millions of pixels in a tiny file are legal and only slow the search down; the
    // tests cover them. Here the fuzzer keeps to screens of up to 256 K pixels.
    if (ScreenPixels(bytes) > (1u << 18)) return 0;
    rasto::Bitmap picture;
    try {
        picture = rasto::DecodePicture(rasto::FileKind::Gif, bytes);
    } catch (const rasto::Error&) {
        return 0;
    }
    // The open draws each row as it is decoded, or decodes pixels straight into the picture;
    // drawing the whole frame's indices afterwards must give the same bytes.
    rasto::TGIFImage whole;
    whole.LoadFromStream(bytes);
    rasto::Bitmap drawn(whole.Width(), whole.Height());
    whole.Draw(drawn);
    if (!rasto::SamePicture(drawn, picture)) std::abort();
    ReadsBack(picture);
    if (std::uint64_t(picture.Width()) * picture.Height() <= 65536) {
        // The other writer paths: palette indices, and the 216-colour reduction.
        rasto::Bitmap indexed = picture;
        indexed.SetPixelFormat(rasto::PixelFormat::Bit8);
        ReadsBack(indexed);
        rasto::Bitmap direct = picture;
        direct.SetPixelFormat(rasto::PixelFormat::Bit24);
        (void)rasto::DecodePicture(rasto::FileKind::Gif,
                                   rasto::EncodePicture(rasto::FileKind::Gif, direct));
        // The drawing of a screen of 256 colours or fewer, over a picture of another format.
        rasto::TGIFImage gif;
        gif.LoadFromStream(bytes);
        gif.DitherOnDraw = true;
        rasto::Bitmap low(picture.Width(), picture.Height(), rasto::PixelFormat::Bit24);
        gif.Draw(low, -1, 1);
    }
    return 0;
}
