#include "JPEGTrial.h"

#include "formats/JPEGImage.h"
#include "raster/Error.h"

#include <cstdio>
#include <new>
#include <string>

#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>

namespace rasto {

namespace {

// A lack of memory, whoever found it: the system, the bitmap limits, or libjpeg for its own
// buffers (memory refused, or more wanted than its limit lets it hold).
bool OutOfMemory(const Error& e) {
    const std::string text = e.what();
    return text == kOutOfMemoryText ||
           text == "JPEG error #" + std::to_string(JERR_OUT_OF_MEMORY) ||
           text == "JPEG error #" + std::to_string(JERR_NO_BACKING_STORE);
}

} // namespace

std::uint64_t BmpFileSize(const Bitmap& picture) {
    // The pieces are the headers and spans over the picture's own rows: they are counted, not
    // copied.
    std::uint64_t size = 0;
    FunctionSink count([&size](const std::uint8_t*, std::size_t n) { size += n; });
    picture.SaveToStream(count);
    return size;
}

JPEGTrialResult RunJPEGTrial(const Bitmap& picture, const TCompress& comp,
                             const DisplayFacts& display) {
    try {
        JPEGTrialResult result;
        result.Jpeg = comp.CompressToStream(picture);
        TJPEGImage jpeg(display);
        jpeg.LoadFromStream(result.Jpeg);
        result.Preview = jpeg.Decode();
        result.BmpSize = BmpFileSize(picture);
        result.JpgSize = result.Jpeg.size();
        return result;
    } catch (const std::bad_alloc&) {
        throw Error(kTrialTooLargeText);
    } catch (const Error& e) {
        if (OutOfMemory(e)) throw Error(kTrialTooLargeText);
        throw;
    }
}

} // namespace rasto
