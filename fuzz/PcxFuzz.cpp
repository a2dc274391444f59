// The PCX reader as File > Open uses it: any input either loads within the limits or throws Error,
// and a supported PCX opens with the pixels that the route through its BMP image gives.
#include "FuzzSupport.h"
#include "document/Files.h"
#include "formats/Pcxctrl.h"
#include "raster/Canvas.h"
#include "raster/Error.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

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
    try {
        rasto::Bitmap picture = rasto::DecodePicture(rasto::FileKind::Pcx, bytes);
        // Touch every pixel and write the picture back: both must stay inside the buffers.
        rasto::fuzz::TouchEveryPixel(picture);
        (void)picture.SaveToStream();
        // A supported PCX gives the pixels of its BMP image's bitmap drawn over white, also when
        // the file is read a window at a time.
        rasto::TPCXBitmap pcx;
        if (pcx.ConvertPcx(bytes)) {
            pcx.LoadFromStream(bytes);
            const rasto::Bitmap& indexed = pcx.Picture();
            const rasto::Bitmap want = rasto::DrawOverWhite(
                indexed.Width(), indexed.Height(),
                [&](rasto::Bitmap& target) { rasto::Canvas(target).Draw(0, 0, indexed); }, true);
            const rasto::FileReadAt readAt = [bytes](std::size_t offset, std::uint8_t* out,
                                                     std::size_t n) {
                n = offset < bytes.size() ? std::min(n, bytes.size() - offset) : 0;
                if (n) std::memcpy(out, bytes.data() + offset, n);
                return n;
            };
            auto rows = rasto::DecodePcxRows(bytes.first(0), size, readAt, {});
            if (!rasto::SamePicture(picture, want) || !rows || !rasto::SamePicture(*rows, want))
                std::abort();
        }
    } catch (const rasto::Error&) {
    }
    return 0;
}
