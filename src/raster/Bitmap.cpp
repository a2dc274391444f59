#include "Bitmap.h"

#include "Error.h"
#include "Palettes.h"
#include "PixelAccess.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace rasto {

// With no default case, a compiler can warn when a format is added without a name; the return
// after the switch serves values outside the enumeration.
const char* FormatName(PixelFormat f) {
    switch (f) {
    case PixelFormat::Device:
        return "device";
    case PixelFormat::Bit1:
        return "1";
    case PixelFormat::Bit4:
        return "4";
    case PixelFormat::Bit8:
        return "8";
    case PixelFormat::Bit15:
        return "15";
    case PixelFormat::Bit16:
        return "16";
    case PixelFormat::Bit24:
        return "24";
    case PixelFormat::Bit32:
        return "32";
    }
    return "device";
}

namespace {

// Returns a reference, so the formats without a palette need the static empty one; a local would
// be gone by the time the caller copies it.
const Palette& DefaultPalette(PixelFormat f) {
    static const Palette none;
    switch (f) {
    case PixelFormat::Bit1:
        return BlackWhitePalette();
    case PixelFormat::Bit4:
        return SystemPalette16();
    case PixelFormat::Bit8:
        return HalftonePalette();
    default:
        return none;
    }
}

PixelBytes AllocateRows(int width, int height, PixelFormat f, std::size_t& stride, bool zero) {
    if (!FitsImageLimits(width, height, BitsPerPixel(f))) throw Error(kTooLargeText);
    stride = RowBytes(width, BitsPerPixel(f));
    return PixelBytes(stride * static_cast<std::size_t>(height), zero);
}

// Pure red gives 31 << 10 = 0x7C00; the top bit stays 0.
inline std::uint16_t Pack15(TColor c) {
    return static_cast<std::uint16_t>((To5(GetRValue(c)) << 10) | (To5(GetGValue(c)) << 5) |
                                      To5(GetBValue(c)));
}
// Green has six bits here, so red moves up to bit 11: pure red gives 0xF800 and pure green 63 << 5
// = 0x07E0.
inline std::uint16_t Pack16(TColor c) {
    return static_cast<std::uint16_t>((To5(GetRValue(c)) << 11) | (To6(GetGValue(c)) << 5) |
                                      To5(GetBValue(c)));
}
inline TColor Unpack15(unsigned w) {
    return RGB(From5((w >> 10) & 31), From5((w >> 5) & 31), From5(w & 31));
}
inline TColor Unpack16(unsigned w) {
    return RGB(From5((w >> 11) & 31), From6((w >> 5) & 63), From5(w & 31));
}

// Colour <-> 0x00RRGGBB read little-endian from blue, green, red bytes.
inline std::uint32_t ToBgr(TColor c) {
    // Red 0x12, green 0x34, blue 0x56 give 0x123456, whose little-endian bytes are 56 34 12, the
    // order in which a row stores them.
    return GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16);
}
inline TColor FromBgr(std::uint32_t v) {
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

} // namespace

namespace {

constexpr std::size_t kLargeBlock = 4u << 20;

std::size_t MappedBytes(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

struct Block {
    std::uint8_t* Data = nullptr;
    std::size_t Bytes = 0; // mapped
};

// A few blocks, oldest first, in place (giving a block back allocates nothing).
struct Blocks {
    std::array<Block, 8> Items{};
    std::size_t Count = 0;

    void Add(Block b) { Items[Count++] = b; }
    Block Remove(std::size_t i) {
        const Block b = Items[i];
        std::copy(Items.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  Items.begin() + static_cast<std::ptrdiff_t>(Count), Items.begin() + i);
        --Count;
        return b;
    }
    void Unmap() const {
        for (std::size_t i = 0; i < Count; ++i) ::munmap(Items[i].Data, Items[i].Bytes);
    }
};

// The large blocks given back and not yet taken again. Those in use and those kept together never
// map more than the most that was in use at once since the kept ones last went back, so keeping
// them raises no peak.
class KeptBlocks {
public:
    // A kept block for `bytes` (the smallest that holds them, else the largest), to be resized;
    // an empty one when none is kept. Blocks no longer to be kept go to `unmap`.
    Block Take(std::size_t bytes, Blocks& unmap) {
        const std::lock_guard lock(FLock);
        FInUse += bytes;
        FMostInUse = std::max(FMostInUse, FInUse);
        Block found;
        std::size_t best = FKept.Count;
        for (std::size_t i = 0; i < FKept.Count; ++i) {
            const std::size_t size = FKept.Items[i].Bytes;
            if (best == FKept.Count) {
                best = i;
                continue;
            }
            const std::size_t bestSize = FKept.Items[best].Bytes;
            if (size >= bytes ? bestSize < bytes || size < bestSize
                              : bestSize < bytes && size > bestSize)
                best = i;
        }
        if (best != FKept.Count) {
            found = FKept.Remove(best);
            FKeptBytes -= found.Bytes;
        }
        Trim(unmap);
        return found;
    }

    void Give(Block block, Blocks& unmap) {
        const std::lock_guard lock(FLock);
        FInUse -= block.Bytes;
        if (FKept.Count == kMaxKept) Drop(unmap);
        FKept.Add(block);
        FKeptBytes += block.Bytes;
        Trim(unmap);
    }

    // A block counted as taken that could not be had after all.
    void Forget(std::size_t bytes) {
        const std::lock_guard lock(FLock);
        FInUse -= bytes;
    }

    // From here on the bound is the most in use since now.
    void Release(Blocks& unmap) {
        const std::lock_guard lock(FLock);
        while (FKept.Count) Drop(unmap);
        FMostInUse = FInUse;
    }

private:
    void Drop(Blocks& unmap) {
        const Block b = FKept.Remove(0);
        FKeptBytes -= b.Bytes;
        unmap.Add(b);
    }
    // The oldest go first, until the bound holds again.
    void Trim(Blocks& unmap) {
        while (FKept.Count && FInUse + FKeptBytes > FMostInUse) Drop(unmap);
    }

    static constexpr std::size_t kMaxKept = 4;
    std::mutex FLock;
    Blocks FKept;
    std::size_t FKeptBytes = 0;
    std::size_t FInUse = 0;
    std::size_t FMostInUse = 0;
};

// Makes the pages of a new mapping that its caller writes whole next, a part for each of a few
// threads: the system makes pages so several times faster than one fault at a time as the
// caller's writes reach them (48 MB: 4 ms in four parts, 14 in one, 17 by faults, measured). A
// system without the advice, or without threads to spare, leaves the pages to the faults.
void MakePages(std::uint8_t* block, std::size_t bytes) {
    constexpr std::size_t kPartBytes = 8u << 20, kMostParts = 4;
    const std::size_t parts = std::clamp<std::size_t>(bytes / kPartBytes, 1, kMostParts);
    // Parts of whole huge-page spans, so each starts on a page boundary.
    constexpr std::size_t kSpan = 2u << 20;
    const std::size_t part = (bytes / parts + kSpan - 1) / kSpan * kSpan;
    auto make = [block, bytes, part](std::size_t i) {
        const std::size_t at = i * part;
        if (at < bytes) ::madvise(block + at, std::min(part, bytes - at), MADV_POPULATE_WRITE);
    };
    std::thread helpers[kMostParts - 1];
    std::size_t started = 0;
    try {
        for (; started + 1 < parts; ++started) helpers[started] = std::thread(make, started + 1);
    } catch (const std::system_error&) {
        for (std::size_t i = started + 1; i < parts; ++i) make(i); // no thread: done here
    }
    make(0);
    for (std::size_t i = 0; i < started; ++i) helpers[i].join();
}

KeptBlocks& Kept() {
    // Never destroyed: a picture held by a static object may go back after the statics are gone.
    static KeptBlocks* const kept = new KeptBlocks;
    return *kept;
}

} // namespace

std::uint8_t* AllocatePixelMemory(std::size_t bytes, bool zero) {
    if (bytes == 0) return nullptr;
    if (bytes < kLargeBlock) {
        void* p = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<std::uint8_t*>(p);
    }
    const std::size_t want = MappedBytes(bytes);
    Blocks unmap;
    Block block = Kept().Take(want, unmap);
    unmap.Unmap();
    const std::size_t had = block.Bytes;
    if (block.Data && had != want) {
        // Shrinking unmaps the tail; growing keeps the pages there and adds zero ones after them.
        void* moved = ::mremap(block.Data, had, want, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) ::munmap(block.Data, had);
        block.Data = moved == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(moved);
    }
    if (block.Data) {
        if (zero) std::memset(block.Data, 0, std::min(had, bytes));
        return block.Data;
    }
    void* p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        Kept().Forget(want);
        throw std::bad_alloc();
    }
    // A new block that must be zero is left to its faults: its caller may never write some pages.
    if (!zero) MakePages(static_cast<std::uint8_t*>(p), want);
    return static_cast<std::uint8_t*>(p);
}

void FreePixelMemory(std::uint8_t* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kLargeBlock) {
        std::free(block);
        return;
    }
    Blocks unmap;
    Kept().Give({block, MappedBytes(bytes)}, unmap);
    unmap.Unmap();
}

void ReleaseKeptPixelMemory() noexcept {
    Blocks unmap;
    Kept().Release(unmap);
    unmap.Unmap();
}

PixelBytes::PixelBytes(std::size_t size, bool zero)
    : FData(AllocatePixelMemory(size, zero)), FSize(size), FCapacity(size) {}

PixelBytes::PixelBytes(const PixelBytes& other) : PixelBytes(other.FSize, false) {
    if (FSize) std::memcpy(FData, other.FData, FSize);
}

PixelBytes& PixelBytes::operator=(const PixelBytes& other) {
    if (this == &other) return *this;
    if (other.FSize > FCapacity) {
        Release();
        *this = PixelBytes(other.FSize, false);
    }
    FSize = other.FSize;
    if (FSize) std::memcpy(FData, other.FData, FSize);
    return *this;
}

PixelBytes::PixelBytes(PixelBytes&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)) {}

PixelBytes& PixelBytes::operator=(PixelBytes&& other) noexcept {
    if (this == &other) return *this;
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    FCapacity = std::exchange(other.FCapacity, 0);
    return *this;
}

PixelBytes::~PixelBytes() {
    Release();
}

void PixelBytes::Release() noexcept {
    FreePixelMemory(FData, FCapacity);
    FData = nullptr;
    FSize = FCapacity = 0;
}

namespace {

// Fills a bitmap whose bytes are undefined with white: the fill sets the first row's pixels and
// copies that row down, so only the first row (its padding, the bits after the last pixel) needs
// to be zero beforehand.
void FillWhite(Bitmap& b) {
    if (!b.Empty()) std::memset(b.Bits(), 0, b.RowStride());
    FillBitmap(b, clWhite);
}

} // namespace

Bitmap::Bitmap(int width, int height) : Bitmap(width, height, PixelFormat::Device, false) {
    FillWhite(*this);
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : Bitmap(width, height, format, true) {}

Bitmap Bitmap::Unfilled(int width, int height, PixelFormat format) {
    return Bitmap(width, height, format, false);
}

Bitmap::Bitmap(int width, int height, PixelFormat format, bool zero) {
    if (width < 0 || height < 0) throw Error(kTooLargeText);
    FBits = AllocateRows(width, height, format, FStride, zero);
    FWidth = width;
    FHeight = height;
    FFormat = format;
    FPalette = DefaultPalette(format);
}

std::uint8_t* Bitmap::ScanLine(int y) {
    if (y < 0 || y >= FHeight) throw Error(kScanLineRangeText);
    return FBits.Data() + FStride * static_cast<std::size_t>(y);
}

const std::uint8_t* Bitmap::ScanLine(int y) const {
    if (y < 0 || y >= FHeight) throw Error(kScanLineRangeText);
    return FBits.Data() + FStride * static_cast<std::size_t>(y);
}

// Stored indices are not remapped, so the picture's colours change with the palette. Bit4 keeps at
// most 1 << 4 = 16 entries; a shorter palette is not padded.
void Bitmap::SetPalette(Palette palette) {
    if (!IsIndexed(FFormat)) return;
    std::size_t max = std::size_t(1) << BitsPerPixel();
    if (palette.size() > max) palette.resize(max);
    // Clearing the top byte lets palettes with equal colours compare equal in SamePicture.
    for (auto& c : palette) c &= 0xFFFFFF;
    FPalette = std::move(palette);
}

std::uint32_t Bitmap::NearestIndex(TColor color) const {
    // One colour: a plain search; PaletteMatcher pays off only over many pixels.
    int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    std::uint32_t best = 0;
    // Larger than any possible distance (3 * 255 * 255 = 195075), so the first entry always
    // replaces it. The strict comparison below then keeps the lowest index on a tie; an empty
    // palette gives index 0.
    int bestDist = 1 << 30;
    for (std::size_t i = 0; i < FPalette.size(); ++i) {
        TColor p = FPalette[i];
        int dr = r - int(GetRValue(p)), dg = g - int(GetGValue(p)), db = b - int(GetBValue(p));
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

std::uint32_t Bitmap::PixelValue(TColor c) const {
    switch (FFormat) {
    case PixelFormat::Bit1:
    case PixelFormat::Bit4:
    case PixelFormat::Bit8:
        return NearestIndex(c);
    case PixelFormat::Bit15:
        return Pack15(c);
    case PixelFormat::Bit16:
        return Pack16(c);
    default:
        return ToBgr(c);
    }
}

TColor Bitmap::ValueColor(std::uint32_t v) const {
    switch (FFormat) {
    case PixelFormat::Bit1:
    case PixelFormat::Bit4:
    case PixelFormat::Bit8:
        // A palette may be shorter than the format allows, so a stored index can lie past its end.
        return v < FPalette.size() ? FPalette[v] : clBlack;
    case PixelFormat::Bit15:
        return Unpack15(v);
    case PixelFormat::Bit16:
        return Unpack16(v);
    default:
        return FromBgr(v);
    }
}

std::uint32_t Bitmap::RawPixel(int x, int y) const {
    const std::uint8_t* row = FBits.Data() + FStride * static_cast<std::size_t>(y);
    return WithAccess(FFormat, [&](auto a) { return decltype(a)::Get(row, x); });
}

void Bitmap::SetRawPixel(int x, int y, std::uint32_t v) {
    std::uint8_t* row = FBits.Data() + FStride * static_cast<std::size_t>(y);
    WithAccess(FFormat, [&](auto a) { decltype(a)::Set(row, x, v); });
}

TColor Bitmap::Pixel(int x, int y) const {
    // Outside the picture there is nothing: the neighbour-reading effects rely on reading it as
    // full white in every channel.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0xFFFFFFFFu;
    return ValueColor(RawPixel(x, y));
}

// For an indexed format every call searches the palette, so bulk writers should convert the colour
// once or use WriteRow.
void Bitmap::SetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    SetRawPixel(x, y, PixelValue(color));
}

// `out` must have room for Width() colours.
void Bitmap::ReadRow(int y, TColor* out) const {
    const std::uint8_t* row = ScanLine(y);
    switch (FFormat) {
    case PixelFormat::Bit24:
        for (int x = 0; x < FWidth; ++x, row += 3) out[x] = RGB(row[2], row[1], row[0]);
        return;
    case PixelFormat::Bit32:
    case PixelFormat::Device:
        for (int x = 0; x < FWidth; ++x, row += 4) out[x] = RGB(row[2], row[1], row[0]);
        return;
    case PixelFormat::Bit8: {
        // All 256 byte values are resolved beforehand, so the pixel loop needs no test for indices
        // past the end of a short palette.
        TColor lut[256];
        for (unsigned i = 0; i < 256; ++i) lut[i] = ValueColor(i);
        for (int x = 0; x < FWidth; ++x) out[x] = lut[row[x]];
        return;
    }
    case PixelFormat::Bit15:
        for (int x = 0; x < FWidth; ++x, row += 2) out[x] = Unpack15(row[0] | (row[1] << 8));
        return;
    case PixelFormat::Bit16:
        for (int x = 0; x < FWidth; ++x, row += 2) out[x] = Unpack16(row[0] | (row[1] << 8));
        return;
    // Bit1 and Bit4, where several pixels share a byte.
    default:
        for (int x = 0; x < FWidth; ++x) out[x] = ValueColor(RawPixel(x, y));
        return;
    }
}

void Bitmap::WriteRow(int y, const TColor* colors) {
    std::uint8_t* row = ScanLine(y);
    switch (FFormat) {
    case PixelFormat::Bit24:
        for (int x = 0; x < FWidth; ++x, row += 3) {
            row[0] = static_cast<std::uint8_t>(GetBValue(colors[x]));
            row[1] = static_cast<std::uint8_t>(GetGValue(colors[x]));
            row[2] = static_cast<std::uint8_t>(GetRValue(colors[x]));
        }
        return;
    case PixelFormat::Bit32:
    case PixelFormat::Device:
        for (int x = 0; x < FWidth; ++x, row += 4) {
            row[0] = static_cast<std::uint8_t>(GetBValue(colors[x]));
            row[1] = static_cast<std::uint8_t>(GetGValue(colors[x]));
            row[2] = static_cast<std::uint8_t>(GetRValue(colors[x]));
            // The fourth byte is cleared for Bit32 too, so a row read with ReadRow and written
            // back loses what that byte held.
            row[3] = 0;
        }
        return;
    case PixelFormat::Bit15:
        for (int x = 0; x < FWidth; ++x, row += 2) {
            std::uint16_t w = Pack15(colors[x]);
            row[0] = static_cast<std::uint8_t>(w);
            row[1] = static_cast<std::uint8_t>(w >> 8);
        }
        return;
    case PixelFormat::Bit16:
        for (int x = 0; x < FWidth; ++x, row += 2) {
            std::uint16_t w = Pack16(colors[x]);
            row[0] = static_cast<std::uint8_t>(w);
            row[1] = static_cast<std::uint8_t>(w >> 8);
        }
        return;
    default: {
        // With nothing to match against, index 0 is stored, the same value NearestIndex gives for
        // an empty palette.
        if (FPalette.empty()) {
            for (int x = 0; x < FWidth; ++x) SetRawPixel(x, y, 0);
            return;
        }
        // Built anew on each call; a loop over many rows does better with one matcher of its own,
        // as ConvertInto does.
        PaletteMatcher m(FPalette);
        for (int x = 0; x < FWidth; ++x) SetRawPixel(x, y, m.Match(colors[x]));
        return;
    }
    }
}

void Bitmap::SetSize(int width, int height) {
    if (width == FWidth && height == FHeight) return;
    if (width < 0 || height < 0) throw Error(kTooLargeText);
    Bitmap next(width, height, FFormat, false);
    next.FPalette = FPalette;
    FillWhite(next);
    int w = std::min(width, FWidth), h = std::min(height, FHeight);
    std::size_t bytes = (static_cast<std::size_t>(w) * BitsPerPixel()) / 8;
    int rest = w - static_cast<int>(bytes * 8 / BitsPerPixel()); // pixels of a partial byte
    // A picture with no columns has no row memory to copy.
    for (int y = 0; w > 0 && y < h; ++y) {
        std::memcpy(next.ScanLine(y), ScanLine(y), bytes);
        for (int x = w - rest; x < w; ++x) next.SetRawPixel(x, y, RawPixel(x, y));
    }
    FBits = std::move(next.FBits);
    FStride = next.FStride;
    FWidth = width;
    FHeight = height;
}

void Bitmap::SetPixelFormat(PixelFormat format) {
    if (format == FFormat) return;
    if ((FFormat == PixelFormat::Device && format == PixelFormat::Bit32) ||
        (FFormat == PixelFormat::Bit32 && format == PixelFormat::Device)) {
        // Same layout and no palette; only the fourth byte's meaning differs.
        FFormat = format;
        return;
    }
    // Converting into a separate bitmap avoids endless recursion, since ConvertInto calls back
    // here when its target is the source. It also keeps the old pixels until the conversion has
    // succeeded.
    Bitmap next;
    ConvertInto(format, next);
    FBits = std::move(next.FBits);
    FStride = next.FStride;
    FFormat = format;
    FPalette = std::move(next.FPalette);
}

void Bitmap::ConvertInto(PixelFormat format, Bitmap& out) const {
    if (&out == this) {
        out.SetPixelFormat(format);
        return;
    }
    if (format == FFormat) {
        out.Assign(*this);
        return;
    }
    out.FBits = PixelBytes(); // the old buffer goes before the new one comes
    Bitmap next;
    try {
        next = Bitmap(FWidth, FHeight, format);
    } catch (...) {
        out.MakeEmpty();
        throw;
    }
    if ((FFormat == PixelFormat::Device && format == PixelFormat::Bit32) ||
        (FFormat == PixelFormat::Bit32 && format == PixelFormat::Device)) {
        if (FBits.Size()) std::memcpy(next.FBits.Data(), FBits.Data(), FBits.Size());
    } else {
        std::vector<TColor> line(static_cast<std::size_t>(FWidth));
        if (IsIndexed(format)) {
            // One matcher for the whole picture: its cells are built once, not once a row.
            PaletteMatcher m(next.FPalette);
            for (int y = 0; y < FHeight; ++y) {
                ReadRow(y, line.data());
                for (int x = 0; x < FWidth; ++x) next.SetRawPixel(x, y, m.Match(line[x]));
            }
        } else {
            for (int y = 0; y < FHeight; ++y) {
                ReadRow(y, line.data());
                next.WriteRow(y, line.data());
            }
        }
    }
    out.FWidth = FWidth;
    out.FHeight = FHeight;
    out.FFormat = format;
    out.FStride = next.FStride;
    out.FBits = std::move(next.FBits);
    out.FPalette = std::move(next.FPalette);
}

void Bitmap::Assign(const Bitmap& other) {
    if (this == &other) return;
    try {
        FBits = other.FBits;
    } catch (...) {
        MakeEmpty();
        throw;
    }
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FFormat = other.FFormat;
    FStride = other.FStride;
    FPalette = other.FPalette;
}

void Bitmap::MakeEmpty() noexcept {
    FBits = PixelBytes();
    FWidth = FHeight = 0;
    FStride = 0;
    FFormat = PixelFormat::Device;
    FPalette.clear();
}

// Compares pixel values, not memory, so padding at the row ends has no influence. Palettes must
// match exactly: a difference in an entry that no pixel uses still makes the pictures differ.
bool SamePicture(const Bitmap& a, const Bitmap& b) {
    if (a.FWidth != b.FWidth || a.FHeight != b.FHeight || a.FFormat != b.FFormat ||
        a.FPalette != b.FPalette)
        return false;
    for (int y = 0; y < a.FHeight; ++y)
        for (int x = 0; x < a.FWidth; ++x)
            if (a.RawPixel(x, y) != b.RawPixel(x, y)) return false;
    return true;
}

void FillBitmap(Bitmap& bmp, TColor color) {
    // Without rows, ScanLine(0) below would throw.
    if (bmp.Empty()) return;
    std::uint32_t v = bmp.PixelValue(color);
    // Build one row, then copy it to the others.
    for (int x = 0; x < bmp.Width(); ++x) bmp.SetRawPixel(x, 0, v);
    const std::uint8_t* first = bmp.ScanLine(0);
    // Copies the full stride, so the padding of every row equals that of row 0.
    for (int y = 1; y < bmp.Height(); ++y) std::memcpy(bmp.ScanLine(y), first, bmp.RowStride());
}

} // namespace rasto
