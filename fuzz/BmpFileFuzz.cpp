// The BMP reader as File > Open runs it on a file of 64 KiB and more, its rows read from the file
// straight into the picture: it must give the picture, byte for byte, or the error text that the
// same bytes give from memory.
#include "FuzzSupport.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)rasto::fuzz::AbortUnlessFileDecodesAsMemory(rasto::FileKind::Bmp, bytes,
                                                      rasto::fuzz::WindowFor(bytes));
    return 0;
}
