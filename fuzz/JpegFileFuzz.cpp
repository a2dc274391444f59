// The JPEG reader as File > Open runs it on a file of 64 KiB and more, read a window of 1 to 61
// bytes at a time: it must give the picture, byte for byte, or the error text that the same bytes
// give from memory. Damaged entropy-coded data are the exception: libjpeg decodes a block by its
// fast path only while 512 bytes of it are in the buffer, and on damaged data the two paths part,
// so where a window ends the pixels may differ. libjpeg warns of such data, which is how the
// target tells them from a fault of ours.
#include "FuzzSupport.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include <jpeglib.h>

namespace {

struct Watch {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

void Fail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Watch*>(cinfo->err)->Jump, 1);
}

void Count(j_common_ptr cinfo, int level) {
    if (level < 0) ++cinfo->err->num_warnings;
}

// Whether libjpeg, decoding the bytes from memory, warns that their data are damaged. Called only
// for pictures within the target's limits.
bool LibjpegWarns(std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct cinfo{};
    Watch watch{};
    cinfo.err = jpeg_std_error(&watch.Pub);
    watch.Pub.error_exit = Fail;
    watch.Pub.emit_message = Count;
    std::vector<JSAMPLE> row;
    if (setjmp(watch.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    row.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    const bool warned = watch.Pub.num_warnings > 0;
    jpeg_destroy_decompress(&cinfo);
    return warned;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)rasto::fuzz::AbortUnlessFileDecodesAsMemory(
        rasto::FileKind::Jpeg, bytes, rasto::fuzz::WindowFor(bytes), 32, LibjpegWarns);
    return 0;
}
