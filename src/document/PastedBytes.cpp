#include "PastedBytes.h"

#include "formats/GIFImage.h"
#include "formats/JPEGImage.h"
#include "formats/PNGImage.h"
#include "raster/Error.h"

#include <cstring>

namespace rasto {

namespace {

Bitmap DecodeBmpAsDevice(const ByteSource& source, const DisplayFacts& display) {
    return ReadBmpAsDevice(source, display.Limits);
}

constexpr std::string_view kTypes[] = {"image/png", "image/bmp", "image/jpeg", "image/gif"};
constexpr DecodeFunction kDecoders[] = {DecodePng, DecodeBmpAsDevice, DecodeJpeg, DecodeGif};

} // namespace

std::span<const std::string_view> PastedBytesTypes() {
    return kTypes;
}

Bitmap PastedBytesPicture(std::string_view type, std::span<const std::uint8_t> bytes,
                          const PictureLimits& limits) {
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        if (type != kTypes[i]) continue;
        DisplayFacts display;
        display.Limits = limits;
        // A decoder's failure as a paste reports it: the size refusal and a lack of memory as
        // they are, anything else as bytes that are no picture.
        try {
            return kDecoders[i](MemorySource(bytes), display);
        } catch (const Error& e) {
            if (std::strcmp(e.what(), kTooLargeText) == 0 ||
                std::strcmp(e.what(), kOutOfMemoryText) == 0)
                throw;
            throw Error(kPasteFailedText);
        }
    }
    return {};
}

} // namespace rasto
