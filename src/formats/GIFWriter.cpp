// GIF writing: TGIFImage's Assign and SaveToStream, and EncodeGif, the save of a picture under a
// ".gif" name, as GIFImage.h describes them. A picture's rows become indices a row at a time
// (FrameIndexer) and go to the LZW encoder (GIFLzw.h), its codes handed out in sub-blocks as they
// fill, so a save keeps no copy of the picture's indices.
#include "GIFImage.h"

#include "GIFLzw.h"
#include "raster/Error.h"
#include "raster/PixelAccess.h"

#include <algorithm>
#include <cstring>

namespace rasto {

namespace {

constexpr const char* kWidthTooSmallText = "Image width too small for contained frames";
constexpr const char* kHeightTooSmallText = "Image height too small for contained frames";

constexpr std::uint8_t kImageSeparator = 0x2C; // ","
constexpr std::uint8_t kTrailer = 0x3B;        // ";"

// The smallest n from 1 to 8 with 2^n >= count.
int BitsFor(int count) {
    int bits = 1;
    while (bits < 8 && (1 << bits) < count) ++bits;
    return bits;
}

void PutU16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// A bitmap as one frame: its colour table and each row's indices, by the bitmap's format:
//   1, 4, 8 bits   the palette (up to 256 entries) in order, each pixel's index unchanged
//   15 .. 32 bits  the 216-colour palette, each channel c at level (c + 3) div 51
//   device         the colours in order of first appearance (rows top-down, pixels left to
//                  right), found in a first pass over the picture; a 257th throws "Color table
//                  overflow" before any row is given
class FrameIndexer {
public:
    explicit FrameIndexer(const Bitmap& bitmap)
        : FBitmap(bitmap), FRows(bitmap.Empty() ? 0 : bitmap.Height()) {
        switch (bitmap.Format()) {
        case PixelFormat::Bit1:
        case PixelFormat::Bit4:
        case PixelFormat::Bit8: {
            const Palette& pal = bitmap.GetPalette();
            for (std::size_t i = 0; i < pal.size() && i < 256; ++i) FMap.Add(pal[i]);
            break;
        }
        case PixelFormat::Device:
            FKeys.assign(kSlots, kEmpty);
            FValues.assign(kSlots, 0);
            for (int y = 0; y < FRows; ++y) DeviceRow(y, nullptr);
            break;
        default:
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) FMap.Add(RGB(51 * r, 51 * g, 51 * b));
            for (int c = 0; c < 256; ++c) FLevel[c] = static_cast<std::uint8_t>((c + 3) / 51);
            FLine.resize(static_cast<std::size_t>(bitmap.Width()));
            break;
        }
    }

    const TGIFColorMap& Map() const { return FMap; }
    // Rows that hold pixels: none for a picture of width 0.
    int Rows() const { return FRows; }

    // The indices of row y, Width() of them.
    void Row(int y, std::uint8_t* out) const {
        const int w = FBitmap.Width();
        switch (FBitmap.Format()) {
        case PixelFormat::Bit1:
        case PixelFormat::Bit4:
        case PixelFormat::Bit8:
            WithAccess(FBitmap.Format(), [&](auto a) {
                const std::uint8_t* row = FBitmap.ScanLine(y);
                for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(a.Get(row, x));
            });
            return;
        case PixelFormat::Device:
            const_cast<FrameIndexer*>(this)->DeviceRow(y, out);
            return;
        default:
            FBitmap.ReadRow(y, FLine.data());
            for (int x = 0; x < w; ++x) {
                const TColor c = FLine[static_cast<std::size_t>(x)];
                out[x] = static_cast<std::uint8_t>(36 * FLevel[GetRValue(c)] +
                                                   6 * FLevel[GetGValue(c)] + FLevel[GetBValue(c)]);
            }
            return;
        }
    }

private:
    static constexpr std::uint32_t kSlots = 1024, kEmpty = 0xFFFFFFFF;

    const Bitmap& FBitmap;
    const int FRows;
    TGIFColorMap FMap;
    std::uint8_t FLevel[256] = {};
    mutable std::vector<TColor> FLine;
    // Device colours: a small open-addressed table from blue, green, red to the index.
    std::vector<std::uint32_t> FKeys;
    std::vector<std::uint8_t> FValues;

    // Looks up (and, in the first pass, adds) the colours of row y; their indices go to out.
    void DeviceRow(int y, std::uint8_t* out) {
        const std::uint8_t* row = FBitmap.ScanLine(y);
        std::uint32_t lastKey = kEmpty;
        std::uint8_t lastIndex = 0;
        for (int x = 0; x < FBitmap.Width(); ++x, row += 4) {
            const std::uint32_t key = row[0] | (row[1] << 8) | (row[2] << 16);
            if (key != lastKey) {
                std::uint32_t slot = (key * 2654435761u) >> 22;
                while (FKeys[slot] != key && FKeys[slot] != kEmpty) slot = (slot + 1) % kSlots;
                if (FKeys[slot] == kEmpty) {
                    FMap.Add(RGB(row[2], row[1], row[0]));
                    FKeys[slot] = key;
                    FValues[slot] = static_cast<std::uint8_t>(FMap.Count - 1);
                }
                lastKey = key;
                lastIndex = FValues[slot];
            }
            if (out) out[x] = lastIndex;
        }
    }
};

// The logical screen descriptor of a file whose first frame has `colors` colours, after the
// signature of the version.
void PutScreen(ByteSink& out, bool needs89a, int width, int height, int colors) {
    const int bits = BitsFor(colors);
    std::vector<std::uint8_t> b = {
        'G', 'I', 'F', '8', needs89a ? std::uint8_t('9') : std::uint8_t('7'), 'a'};
    PutU16(b, width);
    PutU16(b, height);
    b.push_back(static_cast<std::uint8_t>(((bits - 1) << 4) | (bits - 1)));
    b.push_back(0); // background colour index
    b.push_back(0); // aspect ratio
    out(b.data(), b.size());
}

// One frame: its descriptor, its local table padded with black to a power of two, and its LZW
// data in sub-blocks of up to 255 bytes, handed to `out` as they fill. `row(y, buffer)` gives
// the indices of row y.
void PutFrame(ByteSink& out, TLZWEncoder& encoder, int left, int top, int width, int height,
              int rows, const TGIFColorMap& map,
              const std::function<void(int y, std::uint8_t* indices)>& row) {
    const int bits = BitsFor(map.Count);
    std::vector<std::uint8_t> b = {kImageSeparator};
    PutU16(b, left);
    PutU16(b, top);
    PutU16(b, width);
    PutU16(b, height);
    b.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    b.insert(b.end(), map.Data.begin(), map.Data.begin() + map.Count * 3);
    b.insert(b.end(), static_cast<std::size_t>((1 << bits) - map.Count) * 3, 0);
    const int minCodeSize = std::max(bits, 2);
    b.push_back(static_cast<std::uint8_t>(minCodeSize));
    out(b.data(), b.size());

    encoder.Start(map.Count, minCodeSize);
    std::vector<std::uint8_t>& codes = encoder.Output();
    std::uint8_t block[256];
    // Whole sub-blocks go out as soon as they are full; the rest waits for more codes.
    auto drain = [&](bool all) {
        std::size_t at = 0;
        while (codes.size() - at >= 255 || (all && at < codes.size())) {
            const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
            block[0] = static_cast<std::uint8_t>(n);
            std::memcpy(block + 1, codes.data() + at, n);
            out(block, n + 1);
            at += n;
        }
        codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    for (int y = 0; y < rows; ++y) {
        row(y, indices.data());
        encoder.Add(indices.data(), indices.size());
        drain(false);
    }
    encoder.Finish();
    drain(true);
    block[0] = 0;
    out(block, 1);
}

} // namespace

void TGIFColorMap::Add(TColor color) {
    if (Count >= 256) throw Error(kGifTableOverflowText);
    std::uint8_t* e = &Data[static_cast<std::size_t>(Count) * 3];
    e[0] = static_cast<std::uint8_t>(GetRValue(color));
    e[1] = static_cast<std::uint8_t>(GetGValue(color));
    e[2] = static_cast<std::uint8_t>(GetBValue(color));
    ++Count;
}

void TGIFImage::Assign(const Bitmap& bitmap) {
    Clear();
    TGIFSubImage f;
    const int w = bitmap.Width(), h = bitmap.Height();
    f.Width = f.PixelWidth = w;
    f.Height = f.PixelHeight = h;
    f.Pixels.resize(static_cast<std::size_t>(w) * h);
    const FrameIndexer indexer(bitmap);
    const TGIFColorMap& map = indexer.Map();
    for (int y = 0; y < indexer.Rows(); ++y)
        indexer.Row(y, f.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
    f.LocalColorMap = map;
    f.Packed = static_cast<std::uint8_t>(0x80 | (BitsFor(map.Count) - 1));

    if (w > FHeader.Width) {
        Warning(kWidthTooSmallText);
        FHeader.Width = w;
    }
    if (h > FHeader.Height) {
        Warning(kHeightTooSmallText);
        FHeader.Height = h;
    }
    FImages.push_back(std::move(f));
    FFrameCount = 1;
}

std::vector<std::uint8_t> TGIFImage::SaveToStream() const {
    bool needs89a = false;
    for (const auto& f : FImages) needs89a = needs89a || f.Sorted() || !f.Extensions.empty();
    for (const auto& f : FImages)
        if (f.PixelWidth != f.Width || f.PixelHeight != f.Height) throw Error(kGifInvalidDataText);
    std::vector<std::uint8_t> bytes;
    BufferSink out(bytes);
    const int colors = FImages.empty() || !FImages.front().LocalColorMap
                           ? 0
                           : FImages.front().LocalColorMap->Count;
    PutScreen(out, needs89a, FHeader.Width, FHeader.Height, colors);
    TLZWEncoder encoder;
    for (const auto& f : FImages) {
        const TGIFColorMap map = f.LocalColorMap ? *f.LocalColorMap : TGIFColorMap{};
        const std::size_t w = static_cast<std::size_t>(f.Width);
        PutFrame(out, encoder, f.Left, f.Top, f.Width, f.Height, w ? f.Height : 0, map,
                 [&](int y, std::uint8_t* indices) {
                     std::memcpy(indices, f.Pixels.data() + static_cast<std::size_t>(y) * w, w);
                 });
    }
    const std::uint8_t trailer = kTrailer;
    out(&trailer, 1);
    return bytes;
}

void EncodeGif(const Bitmap& picture, ByteSink& out) {
    // What Assign and SaveToStream write, made row by row from the picture itself: no copy of
    // its indices is kept.
    const FrameIndexer indexer(picture);
    PutScreen(out, false, picture.Width(), picture.Height(), indexer.Map().Count);
    TLZWEncoder encoder;
    PutFrame(out, encoder, 0, 0, picture.Width(), picture.Height(), indexer.Rows(), indexer.Map(),
             [&](int y, std::uint8_t* indices) { indexer.Row(y, indices); });
    const std::uint8_t trailer = kTrailer;
    out(&trailer, 1);
}

} // namespace rasto
