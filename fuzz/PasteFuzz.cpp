// Paste of another program's image bytes, as the clipboard hands them over: the first byte of the
// input chooses the type (image/png, image/bmp, image/jpeg or image/gif), the rest are its bytes.
// The document's picture must have the colours the same bytes open with as a file of that kind,
// in the device format, or the paste must fail as that opening does: the size refusal and a lack
// of memory as they are, anything else as bytes that are no picture. Only a BMP may open in its
// own format and still be too large for the device format.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "document/PastedBytes.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

const struct {
    std::string_view Type;
    rasto::FileKind Kind;
} kTypes[] = {
    {"image/png", rasto::FileKind::Png},
    {"image/bmp", rasto::FileKind::Bmp},
    {"image/jpeg", rasto::FileKind::Jpeg},
    {"image/gif", rasto::FileKind::Gif},
};

bool PassesOn(const std::string& error) {
    return error == rasto::kTooLargeText || error == rasto::kOutOfMemoryText;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& type = kTypes[data[0] % std::size(kTypes)];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    using rasto::fuzz::OutcomeOf;
    const rasto::fuzz::Outcome file = OutcomeOf(
        [&] { return rasto::DecodePicture(type.Kind, bytes, rasto::fuzz::FuzzDisplay()); });
    const rasto::fuzz::Outcome paste = OutcomeOf(
        [&] { return rasto::PastedBytesPicture(type.Type, bytes, rasto::fuzz::kFuzzLimits); });
    if (file.Picture && paste.Picture) {
        if (!paste.Picture->Empty() && paste.Picture->Format() != rasto::PixelFormat::Device)
            std::abort();
        rasto::fuzz::AbortUnlessSameColours(*paste.Picture, *file.Picture);
    } else if (file.Picture) {
        const int deviceBits = rasto::BitsPerPixel(rasto::PixelFormat::Device);
        if (type.Kind != rasto::FileKind::Bmp || paste.Error != rasto::kTooLargeText ||
            rasto::fuzz::kFuzzLimits.Fits(file.Picture->Width(), file.Picture->Height(),
                                          deviceBits))
            std::abort();
    } else if (paste.Picture) {
        std::abort();
    } else if (paste.Error != (PassesOn(file.Error) ? file.Error : rasto::kPasteFailedText)) {
        std::abort();
    }
    return 0;
}
