// The JPEG reader as File > Open runs it on a file of 64 KiB and more, read a window of 1 to 61
// bytes at a time: it must give the picture, byte for byte, or the error text that the same bytes
// give from memory.
#include "FuzzSupport.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)rasto::fuzz::AbortUnlessFileDecodesAsMemory(rasto::FileKind::Jpeg, bytes,
                                                      rasto::fuzz::WindowFor(bytes));
    return 0;
}
