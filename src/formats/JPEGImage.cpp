#include "JPEGImage.h"

#include "raster/Canvas.h"
#include "raster/Error.h"
#include "raster/PixelFormat.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>

namespace rasto {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps back to
// the one function of each direction that called setjmp; those functions keep only plain data in
// their locals, so the jump skips no destructor. The exception is thrown after the jump.
struct ErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    int Code;
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->Code = err->Pub.msg_code;
    std::longjmp(err->Jump, 1);
}
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InstallErrorManager(ErrorManager* err, jpeg_common_struct* cinfo) {
    cinfo->err = jpeg_std_error(&err->Pub);
    err->Pub.error_exit = ErrorExit;
    err->Pub.emit_message = IgnoreMessage; // warnings and trace messages are ignored
    err->Pub.output_message = IgnoreOutput;
    err->Code = 0;
}

// A CMYK pixel as libjpeg gives it, in the inverted form Adobe's files store (0 is full ink), to
// red, green and blue: each colour is its ink's value times black's, as djpeg and the other
// decoders take every CMYK file, with or without Adobe's marker.
void CmykToRgb(unsigned c, unsigned m, unsigned y, unsigned k, std::uint8_t rgb[3]) {
    rgb[0] = Scale255(c, k);
    rgb[1] = Scale255(m, k);
    rgb[2] = Scale255(y, k);
}

// A file of more scans than kMaxJPEGScans, or of scans too many for the bytes that carry them, is
// refused: every scan passes over all the blocks of the components it covers, whatever it
// carries, so a few bytes a scan could keep the decoder busy for minutes.
constexpr int kScanLimitCode = -2;

// The rule for the bytes: a pass over a block costs libjpeg 1 to 3 ns in a Huffman-coded scan and
// up to 23 ns in an arithmetic-coded one (measured), whose blocks count kArithmeticWeight times.
// A file may have every block passed over kFreePasses times (encoders write 5 or 6 passes, a
// dozen at most) and kFreeWork blocks more, whatever its size; beyond that each byte of its
// scans' data pays for kWorkPerByte blocks. A photograph of 498 scans, one for each bit plane of
// each coefficient of each component, passes over its blocks 166 times and needs about 40 blocks
// a byte; 500 scans without data, or with a byte each, need millions. So a file of 1 MB may ask
// at most about 400 million blocks of work, a second.
constexpr std::uint64_t kFreePasses = 16;
constexpr std::uint64_t kFreeWork = 1u << 24;
constexpr std::uint64_t kWorkPerByte = 128;
constexpr std::uint64_t kArithmeticWeight = 8;

std::uint64_t AllowedWork(std::uint64_t blocks, std::uint64_t dataBytes) {
    return kFreePasses * blocks + kFreeWork + kWorkPerByte * dataBytes;
}

std::uint64_t Work(bool arithmetic, std::uint64_t blocks) {
    return arithmetic ? kArithmeticWeight * blocks : blocks;
}

// What a walk over a file's scans found.
struct ScanTally {
    int Scans = 0;
    std::uint64_t Blocks = 0;    // that the scans pass over, all scans counted
    std::uint64_t DataBytes = 0; // of the scans' entropy-coded data
};

// The scans (SOS markers) of a JPEG stream of `size` bytes, byte i of which is at(i), found by
// walking its markers as libjpeg reads them: segments skipped by their length, entropy-coded data
// up to the next marker that is not a restart, stray bytes between markers passed over; each
// scan's blocks are those of its components, blocksOf(component id). Counting stops past
// `limit`. The bytes are asked for in order, but for a few back; nextFF(i) tells the first byte FF
// from i on, or size.
template <class At, class NextFF, class BlocksOf>
ScanTally CountScans(At&& at, NextFF&& nextFF, std::size_t size, int limit, BlocksOf&& blocksOf) {
    ScanTally tally;
    int& scans = tally.Scans;
    std::size_t i = 2; // after SOI
    while (i + 1 < size && scans <= limit) {
        if (at(i) != 0xFF) {
            ++i;
            continue;
        }
        const std::uint8_t m = at(i + 1);
        if (m == 0xFF || m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) { // fill, RSTn, TEM
            ++i;
            continue;
        }
        if (m == 0xD9) break; // EOI
        if (i + 3 >= size) break;
        const std::size_t length = (std::size_t(at(i + 2)) << 8) | at(i + 3);
        const std::size_t segment = i;
        i += 2 + length;
        if (m != 0xDA) continue;
        ++scans;
        // Its components, of at most four (libjpeg refuses more).
        const unsigned components = std::min(4u, unsigned(at(segment + 4)));
        for (unsigned k = 0; k < components && segment + 5 + 2 * k < size; ++k)
            tally.Blocks += blocksOf(at(segment + 5 + 2 * k));
        // Entropy-coded data: FF 00 is a data byte, FF D0..D7 a restart; any other FF xx ends it.
        const std::size_t data = i;
        while (i + 1 < size) {
            i = nextFF(i);
            if (i + 1 >= size) break;
            const std::uint8_t n = at(i + 1);
            if (n != 0x00 && (n < 0xD0 || n > 0xD7)) break;
            ++i;
        }
        if (i > data) tally.DataBytes += std::min(i, size) - data;
    }
    return tally;
}

// The scans of a source's bytes, read through a window: a file's bytes go to the walk a window at
// a time, never as a copy of the whole file. Bytes a file no longer holds (it shrank) read as 0,
// which ends no data.
template <class BlocksOf>
ScanTally CountScans(SourceWindow& window, int limit, BlocksOf&& blocksOf) {
    const std::size_t size = window.Size();
    auto at = [&window](std::size_t i) {
        const std::span<const std::uint8_t> from = window.At(i);
        return from.empty() ? std::uint8_t(0) : from[0];
    };
    auto nextFF = [&window, size](std::size_t i) {
        while (i < size) {
            const std::span<const std::uint8_t> from = window.At(i);
            if (from.empty()) break;
            const void* hit = std::memchr(from.data(), 0xFF, from.size());
            if (hit)
                return i + static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) -
                                                    from.data());
            i += from.size();
        }
        return size;
    };
    return CountScans(at, nextFF, size, limit, blocksOf);
}

// libjpeg's source of a file read through a window: past the end of the file it gives
// end-of-image markers with a warning, as libjpeg's memory source does past the end of its block,
// so a file cut short decodes as it would from memory.
struct WindowSource {
    jpeg_source_mgr Pub;
    SourceWindow* Window;
    std::size_t Offset; // of the byte after the bytes handed to libjpeg
};

void InitWindowSource(j_decompress_ptr) {}
void TermWindowSource(j_decompress_ptr) {}

boolean FillWindow(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<WindowSource*>(cinfo->src);
    std::span<const std::uint8_t> bytes;
    bool failed = false;
    try { // no exception may pass through libjpeg
        bytes = src->Window->At(src->Offset);
    } catch (...) {
        failed = true;
    }
    if (failed) ERREXIT(cinfo, JERR_FILE_READ);
    if (bytes.empty()) {
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->Offset = src->Window->Size();
        src->Pub.next_input_byte = kEnd;
        src->Pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->Offset += bytes.size();
    src->Pub.next_input_byte = bytes.data();
    src->Pub.bytes_in_buffer = bytes.size();
    return TRUE;
}

// As libjpeg's memory source skips: through the bytes that follow, end-of-image markers included.
void SkipWindow(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        (void)(*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += static_cast<std::size_t>(count);
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// The blocks of a component as libjpeg keeps them.
std::uint64_t BlocksOf(const jpeg_component_info& c) {
    return std::uint64_t(c.width_in_blocks) * c.height_in_blocks;
}

// The progress monitor of a decoding: it refuses the scan after the last one allowed, or one that
// brings the work past what the file's bytes allow, also when the walk above was misled (it
// counts the whole file as the scans' data).
struct ScanGuard {
    jpeg_progress_mgr Pub;
    ErrorManager* Err;
    std::uint64_t Allowed, Done;
    int Scan;
};

void CheckScans(j_common_ptr common) {
    auto* guard = reinterpret_cast<ScanGuard*>(common->progress);
    const auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number != guard->Scan) {
        guard->Scan = cinfo->input_scan_number;
        std::uint64_t blocks = 0;
        for (int k = 0; k < cinfo->comps_in_scan; ++k) blocks += BlocksOf(*cinfo->cur_comp_info[k]);
        guard->Done += Work(cinfo->arith_code, blocks);
    }
    if (cinfo->input_scan_number > kMaxJPEGScans || guard->Done > guard->Allowed) {
        guard->Err->Code = kScanLimitCode;
        std::longjmp(guard->Err->Jump, 1);
    }
}

// The coefficients of the whole picture, which libjpeg keeps for a file of several scans: a block
// of 64 two-byte values for each block of each component, rounded up to whole sampling units.
// None for a file of one scan.
std::uint64_t KeptCoefficients(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode && cinfo.comps_in_scan == cinfo.num_components) return 0;
    std::uint64_t bytes = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& c = cinfo.comp_info[ci];
        const std::uint64_t w = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor;
        const std::uint64_t h = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor;
        bytes += w * c.h_samp_factor * h * c.v_samp_factor * sizeof(JBLOCK);
    }
    return bytes;
}

// Room for libjpeg's rows and tables, rows of `width` pixels.
std::uint64_t LibjpegRows(int width, int components) {
    return (4u << 20) + 64 * std::uint64_t(width) * std::uint64_t(components);
}

// The memory libjpeg may hold for a decoding set up in cinfo, rows of `width` pixels: its rows and
// tables, the whole picture's coefficients when the file has several scans, and the picture at 3
// bytes a pixel when it quantises colour in two passes; never past the bitmap limit.
std::uint64_t LibjpegMemory(const jpeg_decompress_struct& cinfo, int width, int height) {
    std::uint64_t bytes = LibjpegRows(width, cinfo.num_components) + KeptCoefficients(cinfo);
    if (cinfo.quantize_colors && cinfo.two_pass_quantize && cinfo.out_color_space == JCS_RGB)
        bytes += 3 * std::uint64_t(width) * height;
    return std::min<std::uint64_t>(bytes, kMaxImageBytes);
}

// Columns X .. X + Width - 1 of rows Y .. Y + Height - 1 of libjpeg's output.
struct BandWindow {
    int X, Y, Width, Height;
};

struct DecodeJob {
    // The file: read through Window when there is one, else Size bytes at Data.
    const std::uint8_t* Data;
    std::size_t Size;
    SourceWindow* Window;
    // Only the header: its facts are filled in and nothing is decoded.
    bool HeaderOnly;
    int ImageWidth, ImageHeight;
    bool GrayscaleFile, ProgressiveFile, CmykFile;
    // The header's components and their blocks, and the coefficients libjpeg keeps of them.
    int Components;
    int ComponentIds[MAX_COMPONENTS];
    std::uint64_t ComponentBlocks[MAX_COMPONENTS], Blocks;
    bool Arithmetic;
    std::uint64_t Coefficients;
    unsigned ScaleDenom;
    bool Smoothing, BestSpeed, Grayscale, Quantize;
    J_COLOR_SPACE ColorSpace; // of unquantised output: JCS_EXT_BGR or JCS_EXT_BGRX
    // Only this part of the output goes to the destination, which is then made for its size.
    const BandWindow* Band;
    // The destination, made by the caller for the expected output size.
    std::uint8_t* Rows;
    std::size_t Stride;
    int Width, Height;
    // Room for a row of Width pixels of 4 bytes: a CMYK or YCCK file's row as libjpeg gives it,
    // converted from there into Rows (unquantised output).
    std::uint8_t* CmykRow;
    // Quantised output: the colour map, red, green, blue.
    int Colors;
    std::uint8_t Colormap[256][3];
    int Code;
};

// Reads the job's band of the output into its rows, the same pixels a whole decoding gives there.
// Full-colour output starts at the band's first row (the data of the rows above is still read).
// A file of one scan at full size is decoded only in the iMCU columns around the band and one
// more on each side, as libjpeg's smooth upsampling takes a cropped edge for the picture's edge.
// Other rows are decoded whole: in a file of several scans libjpeg's block smoothing takes a
// cropped edge so too, further in (the scans are read whole anyway), and at a reduced scale a crop
// changes pixels of some samplings (4 x 2). Quantised output is dithered, each row's error carried
// along the row and into the next, so every row above the band is decoded and quantised at full
// width.
void ReadBand(j_decompress_ptr cinfo, const DecodeJob* job) {
    const BandWindow& band = *job->Band;
    // A CMYK or YCCK file's rows come as four inks, turned into colours as the whole decoding
    // turns them.
    const bool cmyk = job->CmykFile && !job->Quantize;
    if (cinfo->output_components != (job->Quantize ? 1 : cmyk ? 4 : 3))
        ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
    JDIMENSION left = 0, width = cinfo->output_width;
    if (!job->Quantize && !jpeg_has_multiple_scans(cinfo) && job->ScaleDenom == 1) {
        const int margin = cinfo->max_h_samp_factor * cinfo->min_DCT_scaled_size;
        const int right =
            std::min(static_cast<int>(cinfo->output_width), band.X + band.Width + margin);
        left = static_cast<JDIMENSION>(std::max(0, band.X - margin));
        width = static_cast<JDIMENSION>(right) - left;
        jpeg_crop_scanline(cinfo, &left, &width);
    }
    if (!job->Quantize) jpeg_skip_scanlines(cinfo, static_cast<JDIMENSION>(band.Y));
    const auto pixel = static_cast<std::size_t>(cinfo->output_components);
    JSAMPARRAY line =
        (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                    width * static_cast<JDIMENSION>(pixel), 1);
    const std::uint8_t* part =
        line[0] + static_cast<std::size_t>(band.X - static_cast<int>(left)) * pixel;
    const auto end = static_cast<JDIMENSION>(band.Y + band.Height);
    while (cinfo->output_scanline < end) {
        const int y = static_cast<int>(cinfo->output_scanline);
        jpeg_read_scanlines(cinfo, line, 1);
        if (y < band.Y) continue;
        std::uint8_t* const out = job->Rows + job->Stride * static_cast<std::size_t>(y - band.Y);
        if (!cmyk) {
            std::memcpy(out, part, static_cast<std::size_t>(band.Width) * pixel);
            continue;
        }
        for (int x = 0; x < band.Width; ++x) {
            const std::uint8_t* k = part + 4 * x;
            std::uint8_t rgb[3];
            CmykToRgb(k[0], k[1], k[2], k[3], rgb);
            out[3 * x] = rgb[2];
            out[3 * x + 1] = rgb[1];
            out[3 * x + 2] = rgb[0];
        }
    }
}

// libjpeg fills each pixel's fourth byte with 255; the device format keeps it 0. Four pixels a
// step while the row is in the cache.
void ClearFourthBytes(JSAMPROW row, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF); // blue, green, red of a little-endian word
    for (; x + 4 <= width; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + 4 * x);
        _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), colour));
    }
#endif
    for (; x < width; ++x) row[4 * x + 3] = 0;
}

bool RunDecode(DecodeJob* job) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    InstallErrorManager(&err, reinterpret_cast<jpeg_common_struct*>(&cinfo));
    if (setjmp(err.Jump)) {
        job->Code = err.Code;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    ScanGuard guard{};
    guard.Pub.progress_monitor = CheckScans;
    guard.Err = &err;
    cinfo.progress = &guard.Pub;
    WindowSource window{};
    if (!job->Window) {
        jpeg_mem_src(&cinfo, job->Data, static_cast<unsigned long>(job->Size));
    } else {
        if (job->Window->Size() == 0) ERREXIT(&cinfo, JERR_INPUT_EMPTY); // as the memory source
        window.Pub.init_source = InitWindowSource;
        window.Pub.fill_input_buffer = FillWindow;
        window.Pub.skip_input_data = SkipWindow;
        window.Pub.resync_to_restart = jpeg_resync_to_restart;
        window.Pub.term_source = TermWindowSource;
        window.Window = job->Window;
        cinfo.src = &window.Pub;
    }
    jpeg_read_header(&cinfo, TRUE);
    job->ImageWidth = static_cast<int>(cinfo.image_width);
    job->ImageHeight = static_cast<int>(cinfo.image_height);
    job->GrayscaleFile = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    job->ProgressiveFile = cinfo.progressive_mode != 0;
    // libjpeg takes the colour space from the Adobe marker's transform flag (2: YCCK, else CMYK)
    // and turns YCCK into CMYK; no conversion of its own goes from CMYK to RGB or grey.
    job->CmykFile = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    job->Components = cinfo.num_components;
    job->Blocks = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        job->ComponentIds[ci] = cinfo.comp_info[ci].component_id;
        job->ComponentBlocks[ci] = BlocksOf(cinfo.comp_info[ci]);
        job->Blocks += job->ComponentBlocks[ci];
    }
    job->Arithmetic = cinfo.arith_code != 0;
    job->Coefficients = KeptCoefficients(cinfo);
    guard.Allowed = AllowedWork(job->Blocks, job->Window ? job->Window->Size() : job->Size);
    if (job->HeaderOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = job->ScaleDenom;
    cinfo.do_block_smoothing = job->Smoothing ? TRUE : FALSE;
    cinfo.dct_method = job->BestSpeed ? JDCT_IFAST : JDCT_ISLOW;
    cinfo.buffered_image = FALSE; // a progressive file is decoded in one pass
    if (job->Grayscale || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (job->CmykFile)
        cinfo.out_color_space = JCS_CMYK; // quantised, by the one-pass quantiser: not 3 channels
    else
        cinfo.out_color_space = job->Quantize ? JCS_RGB : job->ColorSpace;
    const bool convertCmyk = job->CmykFile && !job->Quantize;
    if (job->Quantize) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = kJPEGColors;
        cinfo.two_pass_quantize = job->BestSpeed ? FALSE : TRUE;
        cinfo.dither_mode = job->BestSpeed ? JDITHER_ORDERED : JDITHER_FS;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(LibjpegMemory(cinfo, job->Width, job->Height));
    jpeg_start_decompress(&cinfo);
    if (static_cast<int>(cinfo.output_width) != job->Width ||
        static_cast<int>(cinfo.output_height) != job->Height) {
        job->Code = -1;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (job->Quantize) {
        job->Colors = cinfo.actual_number_of_colors;
        const bool grey = cinfo.out_color_components == 1;
        for (int i = 0; i < job->Colors; ++i) {
            if (cinfo.out_color_space == JCS_CMYK) {
                CmykToRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i],
                          cinfo.colormap[3][i], job->Colormap[i]);
                continue;
            }
            for (int c = 0; c < 3; ++c) job->Colormap[i][c] = cinfo.colormap[grey ? 0 : c][i];
        }
    }

    if (job->Band) {
        ReadBand(&cinfo, job);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    const bool clearFourth = !job->Quantize && cinfo.out_color_space == JCS_EXT_BGRX;
    const int outBytes = job->ColorSpace == JCS_EXT_BGRX ? 4 : 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* const out = job->Rows + job->Stride * cinfo.output_scanline;
        JSAMPROW row = convertCmyk ? job->CmykRow : out;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (convertCmyk)
            for (int x = 0; x < job->Width; ++x) {
                const std::uint8_t* k = row + 4 * x;
                std::uint8_t rgb[3];
                CmykToRgb(k[0], k[1], k[2], k[3], rgb);
                std::uint8_t* px = out + outBytes * x;
                px[0] = rgb[2];
                px[1] = rgb[1];
                px[2] = rgb[0];
                if (outBytes == 4) px[3] = 0;
            }
        if (clearFourth) ClearFourthBytes(row, job->Width);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A picture in a format libjpeg does not take is given to it a band of rows at a time, each
// converted to 24 bits as that format's conversion would convert it.
constexpr int kBandRows = 16;

// Rows y0 .. y0 + band height - 1 of source (those that exist) into band, through line.
void ConvertBand(const Bitmap& source, int y0, Bitmap& band, TColor* line) {
    for (int j = 0; j < band.Height() && y0 + j < source.Height(); ++j) {
        source.ReadRow(y0 + j, line);
        band.WriteRow(j, line);
    }
}

struct EncodeJob {
    // The rows libjpeg reads: the picture's own, or those of Band, filled from Convert.
    const std::uint8_t* Rows;
    std::size_t Stride;
    const Bitmap* Convert;
    Bitmap* Band;
    TColor* Line;
    int Width, Height;
    J_COLOR_SPACE ColorSpace; // JCS_EXT_BGR or JCS_EXT_BGRX
    int Components;
    int Quality;
    bool Grayscale, Progressive;
    // The compressed bytes: Out holds OutSize of them in a block of OutCapacity, malloc'ed here;
    // the caller frees it, also after a failure.
    unsigned char* Out;
    std::size_t OutSize, OutCapacity;
    int Code;
};

// libjpeg's output into the job's block, which grows by doubling. (libjpeg's own memory
// destination frees its first block when it grows but leaves the caller's pointer to it, so a
// failure after that would free it twice.) A block that cannot grow is a libjpeg error.
struct GrowingOutput {
    jpeg_destination_mgr Pub;
    EncodeJob* Job;
};

void StartOutput(j_compress_ptr cinfo) {
    auto* out = reinterpret_cast<GrowingOutput*>(cinfo->dest);
    out->Pub.next_output_byte = out->Job->Out;
    out->Pub.free_in_buffer = out->Job->OutCapacity;
}

boolean GrowOutput(j_compress_ptr cinfo) {
    auto* out = reinterpret_cast<GrowingOutput*>(cinfo->dest);
    EncodeJob* job = out->Job;
    const std::size_t used = job->OutCapacity; // a full block
    void* bigger = std::realloc(job->Out, 2 * job->OutCapacity);
    if (!bigger) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    job->Out = static_cast<unsigned char*>(bigger);
    job->OutCapacity *= 2;
    out->Pub.next_output_byte = job->Out + used;
    out->Pub.free_in_buffer = job->OutCapacity - used;
    return TRUE;
}

void FinishOutput(j_compress_ptr cinfo) {
    auto* out = reinterpret_cast<GrowingOutput*>(cinfo->dest);
    out->Job->OutSize = out->Job->OutCapacity - out->Pub.free_in_buffer;
}

bool RunEncode(EncodeJob* job) {
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    InstallErrorManager(&err, reinterpret_cast<jpeg_common_struct*>(&cinfo));
    if (setjmp(err.Jump)) {
        job->Code = err.Code;
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
    GrowingOutput output{};
    output.Pub.init_destination = StartOutput;
    output.Pub.empty_output_buffer = GrowOutput;
    output.Pub.term_destination = FinishOutput;
    output.Job = job;
    cinfo.dest = &output.Pub;
    cinfo.image_width = static_cast<JDIMENSION>(job->Width);
    cinfo.image_height = static_cast<JDIMENSION>(job->Height);
    cinfo.input_components = job->Components;
    cinfo.in_color_space = job->ColorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->Quality, TRUE);
    if (job->Grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    if (job->Progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        if (job->Convert && y % kBandRows == 0)
            ConvertBand(*job->Convert, y, *job->Band, job->Line);
        const std::size_t at = static_cast<std::size_t>(job->Convert ? y % kBandRows : y);
        JSAMPROW row = const_cast<JSAMPROW>(job->Rows + job->Stride * at);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

[[noreturn]] void ThrowJpegError(int code) {
    if (code == kScanLimitCode) throw Error(kJPEGTooManyScansText);
    // libjpeg found no memory, or wanted more for its buffers than the file's size lets it hold.
    if (code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
    if (code == JERR_NO_BACKING_STORE) throw Error(kTooLargeText);
    throw Error("JPEG error #" + std::to_string(code));
}

// What a file's header says, its scans counted.
struct JpegFacts {
    int ImageWidth = 0, ImageHeight = 0;
    bool GrayscaleFile = false, ProgressiveFile = false;
};

// The job's file: bytes in memory where they stand, else read through the window.
void SetInput(DecodeJob& job, const ByteSource& source, SourceWindow& window) {
    if (source.InMemory()) {
        job.Data = source.Start().data();
        job.Size = source.Start().size();
    } else {
        job.Window = &window;
    }
}

// Throws Error("JPEG error #N"), and before anything is decoded kJPEGTooManyScansText, or
// kTooLargeText for a file whose coefficients libjpeg could not hold within the bitmap limit.
JpegFacts ReadFacts(const ByteSource& source, std::size_t windowBytes) {
    SourceWindow window(source, windowBytes);
    DecodeJob job{};
    SetInput(job, source, window);
    job.HeaderOnly = true;
    if (!RunDecode(&job)) ThrowJpegError(job.Code);
    const ScanTally tally = CountScans(window, kMaxJPEGScans, [&job](int id) {
        for (int ci = 0; ci < job.Components; ++ci)
            if (job.ComponentIds[ci] == id) return job.ComponentBlocks[ci];
        return std::uint64_t(0);
    });
    if (tally.Scans > kMaxJPEGScans ||
        Work(job.Arithmetic, tally.Blocks) > AllowedWork(job.Blocks, tally.DataBytes))
        ThrowJpegError(kScanLimitCode);
    if (job.Coefficients + LibjpegRows(job.ImageWidth, job.Components) > kMaxImageBytes)
        throw Error(kTooLargeText);
    return {job.ImageWidth, job.ImageHeight, job.GrayscaleFile, job.ProgressiveFile};
}

int ScaleDenom(TJPEGScale scale) {
    switch (scale) {
    case TJPEGScale::jsHalf:
        return 2;
    case TJPEGScale::jsQuarter:
        return 4;
    case TJPEGScale::jsEighth:
        return 8;
    default:
        return 1;
    }
}

// libjpeg's output size at 1/n: the image size divided by n, rounded up.
int Scaled(int size, TJPEGScale scale) {
    return (size + ScaleDenom(scale) - 1) / ScaleDenom(scale);
}

// Whether a decoding with these settings gives 8-bit quantised output.
bool QuantizedOutput(const TJPEGSettings& settings, bool grayscaleFile) {
    return settings.PixelFormat == TJPEGPixelFormat::jf8Bit || settings.Grayscale || grayscaleFile;
}

// One decoding of a file with the settings given: a value made for it, each of its passes over
// the file read through a window of its own, so that no two decodings share anything.
struct JpegDecoding {
    const ByteSource& Source;
    std::size_t Window;
    const TJPEGSettings& Settings;
    JpegFacts Facts;

    int Width() const { return Scaled(Facts.ImageWidth, Settings.Scale); }
    int Height() const { return Scaled(Facts.ImageHeight, Settings.Scale); }
    bool Quantized() const { return QuantizedOutput(Settings, Facts.GrayscaleFile); }

    // Decodes into out, made for the output size (for the band's, when there is one): 8-bit when
    // quantised, else 24 or 32 bits.
    void DecodeInto(Bitmap& out, bool quantize, const BandWindow* band = nullptr) const {
        SourceWindow window(Source, Window);
        DecodeJob job{};
        SetInput(job, Source, window);
        job.ScaleDenom = static_cast<unsigned>(ScaleDenom(Settings.Scale));
        job.Smoothing = Settings.Smoothing;
        job.BestSpeed = Settings.Performance == TJPEGPerformance::jpBestSpeed;
        job.Grayscale = Settings.Grayscale;
        job.Quantize = quantize;
        job.ColorSpace = out.BitsPerPixel() == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
        job.Rows = out.Bits();
        job.Stride = out.RowStride();
        std::vector<std::uint8_t> cmykRow(static_cast<std::size_t>(out.Width()) * 4);
        job.CmykRow = cmykRow.data();
        job.Width = out.Width();
        job.Height = out.Height();
        if (band) {
            job.Band = band;
            job.Width = Width();
            job.Height = Height();
        }
        if (!RunDecode(&job)) ThrowJpegError(job.Code);
        if (quantize) {
            Palette palette;
            for (int i = 0; i < job.Colors; ++i)
                palette.push_back(RGB(job.Colormap[i][0], job.Colormap[i][1], job.Colormap[i][2]));
            out.SetPalette(std::move(palette));
        }
    }

    // The decoded picture: 24-bit, or 8-bit with the quantiser's palette.
    Bitmap Decode() const {
        const bool quantize = Quantized();
        Bitmap out(Width(), Height(), quantize ? PixelFormat::Bit8 : PixelFormat::Bit24);
        DecodeInto(out, quantize);
        return out;
    }

    // The band of the decoded picture, in its format.
    Bitmap DecodeBand(const BandWindow& band) const {
        const bool quantize = Quantized();
        Bitmap out(band.Width, band.Height, quantize ? PixelFormat::Bit8 : PixelFormat::Bit24);
        DecodeInto(out, quantize, &band);
        return out;
    }

    void Draw(Bitmap& target) const {
        // Full colour onto a picture of the same size in a 4-byte format: libjpeg writes its rows.
        if (!Quantized() && target.BitsPerPixel() == 32 && target.Width() == Width() &&
            target.Height() == Height())
            DecodeInto(target, false);
        else
            Canvas(target).Draw(0, 0, Decode());
    }
};

} // namespace

std::vector<std::uint8_t> CompressJPEG(const Bitmap& picture, const TJPEGSettings& settings) {
    // A JPEG holds at least one pixel: no bytes would be no file, and libjpeg refuses it too.
    if (picture.Empty()) ThrowJpegError(JERR_EMPTY_IMAGE);
    // Compressed as 24 bits per pixel; the 32-bit layouts give libjpeg the same pixels directly,
    // the others go through a band of 24-bit rows, never a converted copy of the whole picture.
    const bool fourBytes =
        picture.Format() == PixelFormat::Device || picture.Format() == PixelFormat::Bit32;
    const bool convert = !fourBytes && picture.Format() != PixelFormat::Bit24;
    Bitmap band;
    std::vector<TColor> line;
    EncodeJob job{};
    job.Rows = picture.Bits();
    job.Stride = picture.RowStride();
    if (convert) {
        band = Bitmap(picture.Width(), kBandRows, PixelFormat::Bit24);
        line.resize(static_cast<std::size_t>(picture.Width()));
        job.Convert = &picture;
        job.Band = &band;
        job.Line = line.data();
        job.Rows = band.Bits();
        job.Stride = band.RowStride();
    }
    job.Width = picture.Width();
    job.Height = picture.Height();
    job.ColorSpace = fourBytes ? JCS_EXT_BGRX : JCS_EXT_BGR;
    job.Components = fourBytes ? 4 : 3;
    job.Quality = settings.CompressionQuality;
    job.Grayscale = settings.Grayscale;
    job.Progressive = settings.ProgressiveEncoding;
    job.OutCapacity = 64 * 1024;
    job.Out = static_cast<unsigned char*>(std::malloc(job.OutCapacity));
    if (!job.Out) throw Error(kOutOfMemoryText);
    bool ok = RunEncode(&job);
    std::vector<std::uint8_t> bytes;
    if (ok) bytes.assign(job.Out, job.Out + job.OutSize);
    std::free(job.Out);
    if (!ok) ThrowJpegError(job.Code);
    return bytes;
}

TJPEGSettings JPEGDefaults(const DisplayFacts& display) {
    TJPEGSettings s;
    s.PixelFormat = display.FewColors() ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit;
    return s;
}

void TJPEGImage::LoadFromStream(std::span<const std::uint8_t> bytes) {
    LoadFromStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void TJPEGImage::LoadFromStream(std::vector<std::uint8_t>&& bytes) {
    const JpegFacts facts = ReadFacts(MemorySource(bytes), kJPEGWindowBytes);
    FData = std::move(bytes);
    FBitmap.reset();
    FImageWidth = facts.ImageWidth;
    FImageHeight = facts.ImageHeight;
    FGrayscaleFile = facts.GrayscaleFile;
    FProgressiveFile = facts.ProgressiveFile;
}

void TJPEGImage::Assign(const Bitmap& bitmap) {
    FBitmap = bitmap;
    FData.clear();
    FImageWidth = bitmap.Width();
    FImageHeight = bitmap.Height();
    FGrayscaleFile = false;
    FProgressiveFile = false;
}

int TJPEGImage::Width() const {
    return FData.empty() ? FImageWidth : Scaled(FImageWidth, Settings.Scale);
}

int TJPEGImage::Height() const {
    return FData.empty() ? FImageHeight : Scaled(FImageHeight, Settings.Scale);
}

Bitmap TJPEGImage::Decode() const {
    if (FData.empty()) return FBitmap ? *FBitmap : Bitmap();
    const MemorySource source(FData);
    const JpegFacts facts{FImageWidth, FImageHeight, FGrayscaleFile, FProgressiveFile};
    return JpegDecoding{source, kJPEGWindowBytes, Settings, facts}.Decode();
}

bool TJPEGImage::IsQuantized() const {
    return !FData.empty() && QuantizedOutput(Settings, FGrayscaleFile);
}

Bitmap TJPEGImage::DecodeBand(int x, int y, int width, int height) const {
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > Width() - width || y > Height() - height)
        throw Error("Band index out of range");
    if (FData.empty()) {
        Bitmap band(width, height, FBitmap->Format());
        band.SetPalette(FBitmap->GetPalette());
        Canvas(band).Draw(-x, -y, *FBitmap);
        return band;
    }
    const MemorySource source(FData);
    const JpegFacts facts{FImageWidth, FImageHeight, FGrayscaleFile, FProgressiveFile};
    return JpegDecoding{source, kJPEGWindowBytes, Settings, facts}.DecodeBand(
        {x, y, width, height});
}

void TJPEGImage::Draw(Bitmap& target) const {
    if (FData.empty()) {
        Canvas(target).Draw(0, 0, Decode());
        return;
    }
    const MemorySource source(FData);
    const JpegFacts facts{FImageWidth, FImageHeight, FGrayscaleFile, FProgressiveFile};
    JpegDecoding{source, kJPEGWindowBytes, Settings, facts}.Draw(target);
}

const std::vector<std::uint8_t>& TJPEGImage::SaveToStream() {
    if (FData.empty() && FBitmap) FData = CompressJPEG(*FBitmap, Settings);
    return FData;
}

Bitmap DecodeJpeg(const ByteSource& source, const DisplayFacts& display) {
    const TJPEGSettings settings = JPEGDefaults(display);
    const std::size_t window = display.WindowBytes;
    const JpegDecoding jpeg{source, window, settings, ReadFacts(source, window)};
    // Full colour, libjpeg writes every byte of the device picture (the fourth bytes cleared).
    return DrawOverWhite(
        jpeg.Width(), jpeg.Height(), [&](Bitmap& target) { jpeg.Draw(target); },
        jpeg.Quantized() ? Covers::EveryPixel : Covers::EveryByte, display.Limits);
}

void EncodeJpeg(const Bitmap& picture, ByteSink& out) {
    const std::vector<std::uint8_t> bytes = CompressJPEG(picture, JPEGDefaults());
    out(bytes.data(), bytes.size());
}

} // namespace rasto
