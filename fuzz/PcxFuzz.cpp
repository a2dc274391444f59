// The PCX reader as File > Open uses it: any input either loads within the limits or throws Error,
// and read as a file is read, a window at a time, it gives the same picture or the same error.
#include "../tests/formats/FileLikeSource.h"
#include "FuzzSupport.h"
#include "document/Files.h"
#include "formats/Pcxctrl.h"
#include "raster/Error.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    // Windows of millions of pixels in a tiny file are legal and only slow the search down; the
    // tests cover them. Here the fuzzer keeps to pictures of up to a million pixels.
    rasto::TPCXHeader h = rasto::TPCXHeader::Parse(bytes.first(std::min<std::size_t>(size, 70)));
    std::int64_t w = std::int64_t(h.XMax) - h.XMin + 1, ht = std::int64_t(h.YMax) - h.YMin + 1;
    if (h.Manufacturer == 10 && w > 0 && ht > 0 && w * ht > (1 << 20)) return 0;
    // The same for the BMP files the reader falls back to (the BMP target fuzzes those).
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        std::int64_t bw = std::int32_t(data[18] | data[19] << 8 | data[20] << 16 | data[21] << 24);
        std::int64_t bh = std::int32_t(data[22] | data[23] << 8 | data[24] << 16 | data[25] << 24);
        if (std::abs(bw * bh) > (1 << 20)) return 0;
    }
    std::optional<rasto::Bitmap> picture;
    std::string error;
    try {
        picture = rasto::DecodePicture(rasto::FileKind::Pcx, bytes);
        // Touch every pixel and write the picture back: both must stay inside the buffers.
        rasto::fuzz::TouchEveryPixel(*picture);
        (void)picture->SaveToStream();
    } catch (const rasto::Error& e) {
        error = e.what();
    }
    const rasto::test::FileLikeSource file(bytes);
    try {
        const rasto::Bitmap windowed = rasto::DecodePcx(file, {});
        if (!picture || !rasto::SamePicture(windowed, *picture)) std::abort();
    } catch (const rasto::Error& e) {
        if (picture || error != e.what()) std::abort();
    }
    return 0;
}
