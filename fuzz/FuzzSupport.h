// What the fuzz targets share.
#pragma once

#include "../tests/formats/FileLikeSource.h"
#include "document/FileKinds.h"
#include "formats/Codec.h"
#include "io/ByteSource.h"
#include "raster/Bitmap.h"
#include "raster/Error.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

namespace rasto::fuzz {

// The largest picture a target's readers make: far below the bitmap limits, so the fuzzer spends
// its time on the decoding of many inputs, not on the huge pictures a few bytes may legally
// describe (the readers' tests cover those). A picture past them takes the readers' own refusal.
inline constexpr PictureLimits kFuzzLimits{4096, 256 * 1024};

// The screen the targets decode for, within those limits.
inline DisplayFacts FuzzDisplay(int depth = 32) {
    DisplayFacts display;
    display.ColorDepth = depth;
    display.Limits = kFuzzLimits;
    return display;
}

// Reads every pixel of a decoded picture, so a picture whose rows are shorter than its size
// claims shows up under the address sanitizer.
inline void TouchEveryPixel(const Bitmap& picture) {
    std::uint32_t sum = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) sum += picture.Pixel(x, y);
    volatile std::uint32_t keep = sum;
    (void)keep;
}

// Stops the run unless two pictures have the same size and colour at every pixel, whatever
// their formats.
inline void AbortUnlessSameColours(const Bitmap& a, const Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) std::abort();
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) std::abort();
}

// What a decoding gave: its picture, or the text of the Error it threw.
struct Outcome {
    std::optional<Bitmap> Picture;
    std::string Error;
};

template <class Decode> Outcome OutcomeOf(Decode&& decode) {
    try {
        return {decode(), {}};
    } catch (const rasto::Error& e) {
        return {std::nullopt, e.what()};
    }
}

// The window a file is read through in a target: 1 to 61 bytes, from the input's size, so the
// fuzzer's inputs of every length cross window edges at every place.
inline std::size_t WindowFor(std::span<const std::uint8_t> bytes) {
    return 1 + bytes.size() % 61;
}

// The bytes decoded by `kind`'s decoder as File > Open reads a file of 64 KiB and more (read
// through the source, the windowed readers `window` bytes at a call) and from memory: the run
// stops unless both give the same picture, byte for byte, or the same error text. Pictures of the
// same size may differ where `damaged` says the bytes are damaged data, whose decoding the reader
// leaves to its library. Gives the decoding from memory.
inline Outcome AbortUnlessFileDecodesAsMemory(FileKind kind, std::span<const std::uint8_t> bytes,
                                              std::size_t window, int depth = 32,
                                              bool (*damaged)(std::span<const std::uint8_t>) =
                                                  nullptr) {
    const DecodeFunction decode = FileKindRow(kind).Decode;
    const DisplayFacts display = FuzzDisplay(depth);
    Outcome memory = OutcomeOf([&] { return decode(MemorySource(bytes), display); });
    DisplayFacts reading = display;
    reading.WindowBytes = window;
    const test::FileLikeSource file(bytes);
    const Outcome read = OutcomeOf([&] { return decode(file, reading); });
    if (memory.Picture.has_value() != read.Picture.has_value()) std::abort();
    if (!memory.Picture) {
        if (memory.Error != read.Error) std::abort();
        return memory;
    }
    if (SamePicture(*memory.Picture, *read.Picture)) return memory;
    const bool sameSize = memory.Picture->Width() == read.Picture->Width() &&
                          memory.Picture->Height() == read.Picture->Height();
    if (!(sameSize && damaged && damaged(bytes))) std::abort();
    return memory;
}

} // namespace rasto::fuzz
