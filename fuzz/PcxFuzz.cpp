// The PCX reader as File > Open uses it: any input either loads within the limits or throws Error,
// and read as a file of 64 KiB and more is read, a window of 1 to 61 bytes at a time, it gives the
// same picture or the same error.
#include "FuzzSupport.h"
#include "document/Files.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    const rasto::fuzz::Outcome memory = rasto::fuzz::AbortUnlessFileDecodesAsMemory(
        rasto::FileKind::Pcx, bytes, rasto::fuzz::WindowFor(bytes));
    if (!memory.Picture) return 0;
    // Touch every pixel and write the picture back: both must stay inside the buffers.
    rasto::fuzz::TouchEveryPixel(*memory.Picture);
    (void)memory.Picture->SaveToStream();
    return 0;
}
