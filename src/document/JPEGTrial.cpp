#include "JPEGTrial.h"

#include "raster/Error.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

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

// Runs `work`, a lack of memory on the way thrown as Error(kTooLargeText).
template <class Work> auto TooLargeWhenOutOfMemory(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw Error(kTooLargeText);
    } catch (const Error& e) {
        if (OutOfMemory(e)) throw Error(kTooLargeText);
        throw;
    }
}

Rect CutTo(const Rect& part, int width, int height) {
    return {std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, width),
            std::min(part.Bottom, height)};
}

bool IsEmpty(const Rect& r) {
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

bool Holds(const Rect& outer, const Rect& inner) {
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
           outer.Bottom >= inner.Bottom;
}

void DecodeAround(JPEGTrialResult& trial, const Rect& part) {
    const int width = trial.Jpeg.Width(), height = trial.Jpeg.Height();
    const Rect band = trial.Jpeg.IsQuantized()
                          ? Rect{0, 0, width, height}
                          : CutTo({part.Left - kTrialBandMargin, part.Top - kTrialBandMargin,
                                   part.Right + kTrialBandMargin, part.Bottom + kTrialBandMargin},
                                  width, height);
    trial.Preview = Bitmap();
    trial.Preview =
        trial.Jpeg.DecodeBand(band.Left, band.Top, band.Right - band.Left, band.Bottom - band.Top);
    trial.PreviewOrigin = {band.Left, band.Top};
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
                             const DisplayFacts& display, const Rect& view) {
    return TooLargeWhenOutOfMemory([&] {
        JPEGTrialResult result;
        result.Jpeg = TJPEGImage(display);
        result.Jpeg.LoadFromStream(comp.CompressToStream(picture));
        result.JpgSize = result.Jpeg.Data().size();
        result.BmpSize = BmpFileSize(picture);
        CoverPart(result, view);
        return result;
    });
}

bool BandHolds(const JPEGTrialResult& trial, const Rect& part) {
    const Rect wanted = CutTo(part, trial.Jpeg.Width(), trial.Jpeg.Height());
    if (IsEmpty(wanted)) return true;
    const Point at = trial.PreviewOrigin;
    const Rect held{at.X, at.Y, at.X + trial.Preview.Width(), at.Y + trial.Preview.Height()};
    return !trial.Preview.Empty() && Holds(held, wanted);
}

void CoverPart(JPEGTrialResult& trial, const Rect& part) {
    if (BandHolds(trial, part)) return;
    TooLargeWhenOutOfMemory(
        [&] { DecodeAround(trial, CutTo(part, trial.Jpeg.Width(), trial.Jpeg.Height())); });
}

} // namespace rasto
