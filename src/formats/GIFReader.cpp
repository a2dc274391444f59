// GIF reading: TGIFImage's reader and painter, and DecodeGif, the open of a ".gif" as a
// document. The file's blocks are read through one bounds-checked reader over its whole bytes
// (a file is read whole first); the first frame's codes go to GIFLzw.h where they stand. The
// texts of the errors and warnings are those of GIFImage.h.
//
// A document's picture comes by the shortest way the frame allows: a frame as wide as the screen
// at its left edge decoded straight into the picture's pixels, any other row by row, each row
// drawn as soon as it is complete; only an interlaced frame diffused for a screen of 256 colours
// or fewer keeps its whole indices, drawn once they are all there. TGIFImage::LoadFromStream
// keeps the whole frame's indices and Draw paints them: every way gives the same picture.
#include "GIFImage.h"

#include "GIFLzw.h"
#include "raster/ByteReader.h"
#include "raster/Error.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace rasto {

namespace {

constexpr const char* kUnknownBlockText = "Unknown GIF block type";
constexpr const char* kExceedsScreenText = "Image exceeds Logical Screen size";
constexpr const char* kInvalidTrailerText = "Invalid Image trailer";

constexpr std::uint8_t kExtensionIntroducer = 0x21; // "!"
constexpr std::uint8_t kImageSeparator = 0x2C;      // ","
constexpr std::uint8_t kTrailer = 0x3B;             // ";"
constexpr std::uint8_t kTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

constexpr std::size_t kKeptExtensions = 16;

bool IsSignature(std::span<const std::uint8_t> s) {
    auto up = [](std::uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    return up(s[0]) == 'G' && up(s[1]) == 'I' && up(s[2]) == 'F';
}

class GifReader {
public:
    GifReader(std::span<const std::uint8_t> bytes, const Warn& warn)
        : R(bytes, kGifPrematureEndText), FBytes(bytes), FWarn(warn) {}

    ByteReader R;

    bool AtEnd() const { return R.AtEnd(); }
    std::uint8_t Peek() const { return FBytes[R.Pos()]; }
    void Warning(const char* text) const {
        if (FWarn) FWarn(text);
    }

    TGIFColorMap ColorMap(std::uint8_t packed) {
        TGIFColorMap map;
        map.Count = 2 << (packed & 7);
        R.Read(map.Data.data(), static_cast<std::size_t>(map.Count) * 3);
        return map;
    }

    // Data sub-blocks up to the zero-length terminator, their bytes appended to out when given.
    // Data that ends early is a warning: what was there is kept. Returns false in that case.
    bool SubBlocks(std::vector<std::uint8_t>* out) {
        for (;;) {
            if (AtEnd()) {
                Warning(kGifPrematureEndText);
                return false;
            }
            std::size_t n = R.U8();
            if (n == 0) return true;
            std::size_t have = std::min(n, R.Left());
            auto s = R.Take(have);
            if (out) out->insert(out->end(), s.begin(), s.end());
            if (have < n) {
                Warning(kGifPrematureEndText);
                return false;
            }
        }
    }

private:
    std::span<const std::uint8_t> FBytes;
    const Warn& FWarn;
};

// The first frame's pixels straight onto a picture: each row, once decoded, goes to row(r,
// indices) in the frame's row order; rows the data does not complete come with the fill value.
template <class RowFn>
void DecodeFrameRows(const GifFrameCodes& codes, const TGIFSubImage& frame, RowFn& row) {
    if (frame.PixelWidth == 0 || frame.PixelHeight == 0) return;
    const unsigned clear = ClearCode(codes.MinCodeSize);
    auto sink = std::make_unique<LineSink<RowFn>>(frame, clear, row);
    if (codes.Present) DecodeCodes(codes, *sink);
    sink->Finish(codes.Fill);
}

// Decodes the first frame's data into frame.Pixels, PixelWidth x PixelHeight indices; those
// that the data does not reach keep the fill value.
void DecodeFrame(const GifFrameCodes& codes, TGIFSubImage& frame) {
    const std::size_t n = static_cast<std::size_t>(frame.PixelWidth) * frame.PixelHeight;
    const std::uint8_t fill = codes.Fill;
    if (!codes.Present) {
        frame.Pixels.assign(n, fill);
        return;
    }
    if (n == 0) return;
    const unsigned clear = ClearCode(codes.MinCodeSize);
    if (frame.PixelWidth != frame.Width || frame.PixelHeight != frame.Height) {
        // Frames that reach past the screen, of any claimed size: row by row, each kept row
        // copied.
        frame.Pixels.resize(n);
        const std::size_t w = static_cast<std::size_t>(frame.PixelWidth);
        auto keep = [&frame, w](unsigned r, const std::uint8_t* indices) {
            std::memcpy(frame.Pixels.data() + r * w, indices, w);
        };
        DecodeFrameRows(codes, frame, keep);
        return;
    }
    std::vector<std::uint8_t> out(n);
    std::uint8_t roots[256];
    for (unsigned i = 0; i < 256; ++i) roots[i] = static_cast<std::uint8_t>(i);
    auto sink = std::make_unique<LinearSink<1>>(out.data(), n, clear, roots);
    DecodeCodes(codes, *sink);
    sink->Finish(&fill);
    if (!frame.Interlaced()) {
        frame.Pixels = std::move(out);
        return;
    }
    // The rows were decoded in the order of the four passes.
    frame.Pixels.resize(n);
    const std::size_t w = static_cast<std::size_t>(frame.Width);
    RowOrder order(static_cast<unsigned>(frame.Height), true);
    for (std::size_t i = 0; !order.Done(); ++i, order.Next())
        std::memcpy(frame.Pixels.data() + order.Row() * w, out.data() + i * w, w);
}

// A frame's rows as colours reduced to the 216-colour palette by Floyd-Steinberg error
// diffusion, rows given from the top and scanned left to right and right to left in turn.
// Transparent pixels take no part: they neither receive nor pass on error, and their colours
// are not set.
class Dither216 {
public:
    Dither216(int width, const TColor* colors, int transparent)
        : FW(width), FColors(colors), FTransparent(transparent),
          FCur(static_cast<std::size_t>(width + 2) * 3), FNext(FCur.size()) {}

    // The next row's indices to colours.
    void Row(const std::uint8_t* indices, TColor* out) {
        std::fill(FNext.begin(), FNext.end(), 0);
        const bool ltr = FY++ % 2 == 0;
        const int dir = ltr ? 1 : -1;
        for (int i = 0; i < FW; ++i) {
            const int x = ltr ? i : FW - 1 - i;
            const int index = indices[x];
            if (index == FTransparent) continue;
            const TColor c = FColors[index];
            const int v[3] = {static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                              static_cast<int>(GetBValue(c))};
            int level[3];
            for (int ch = 0; ch < 3; ++ch) {
                int want = std::clamp(v[ch] + FCur[(x + 1) * 3 + ch] / 16, 0, 255);
                level[ch] = (want + 25) / 51;
                int err = want - level[ch] * 51;
                FCur[(x + 1 + dir) * 3 + ch] += err * 7;
                FNext[(x + 1 - dir) * 3 + ch] += err * 3;
                FNext[(x + 1) * 3 + ch] += err * 5;
                FNext[(x + 1 + dir) * 3 + ch] += err;
            }
            out[x] = RGB(level[0] * 51, level[1] * 51, level[2] * 51);
        }
        std::swap(FCur, FNext);
    }

private:
    const int FW;
    const TColor* const FColors;
    const int FTransparent;
    int FY = 0;
    // Errors of the current and the next row, three channels, one guard pixel each side.
    std::vector<int> FCur, FNext;
};

// Draws the rows of a frame's kept rectangle onto a bitmap as Draw does, the logical screen's
// origin at (x, y): colours from the frame's local table, else the global one, indices past the
// table black; transparent pixels, and whatever falls outside the bitmap, left alone. With
// `dither`, the colours are diffused to the 216-colour palette, which wants every row of the
// rectangle in turn from the top.
class FramePainter {
public:
    FramePainter(const TGIFHeader& header, const TGIFSubImage& f, bool dither, Bitmap& target,
                 int x, int y)
        : FTarget(target), FLeft(x + f.Left), FTop(y + f.Top), FC0(std::max(0, -FLeft)),
          FC1(std::min(f.PixelWidth, target.Width() - FLeft)), FR0(std::max(0, -FTop)),
          FR1(std::min(f.PixelHeight, target.Height() - FTop)),
          FTransparent(f.Transparent ? f.GraphicControl->TransparentColorIndex : -1) {
        const TGIFColorMap* map = f.LocalColorMap         ? &*f.LocalColorMap
                                  : header.GlobalColorMap ? &*header.GlobalColorMap
                                                          : nullptr;
        for (int i = 0; i < 256; ++i) {
            FColors[i] = map ? map->Color(i) : clBlack;
            FDevice[i] = GetBValue(FColors[i]) | (GetGValue(FColors[i]) << 8) |
                         (GetRValue(FColors[i]) << 16);
        }
        if (dither) {
            FDither.emplace(f.PixelWidth, FColors, FTransparent);
            FDithered.resize(static_cast<std::size_t>(f.PixelWidth));
        }
    }

    // Whether any pixel lands on the bitmap.
    bool Visible() const { return FC0 < FC1 && FR0 < FR1; }
    // Each index's pixel in the device format, and the transparent index (-1: none).
    const std::uint32_t* DevicePixels() const { return FDevice; }
    int TransparentIndex() const { return FTransparent; }

    // Row r of the rectangle, its indices at src.
    void Row(int r, const std::uint8_t* src) {
        const TColor* dsrc = nullptr;
        if (FDither) {
            FDither->Row(src, FDithered.data());
            dsrc = FDithered.data();
        }
        if (r < FR0 || r >= FR1) return;
        if (FTarget.Format() == PixelFormat::Device && !dsrc) {
            std::uint8_t* const out =
                FTarget.ScanLine(FTop + r) + static_cast<std::ptrdiff_t>(FLeft) * 4;
            const std::uint32_t* const device = FDevice;
            const int c1 = FC1, transparent = FTransparent;
            if (transparent < 0) {
                for (int c = FC0; c < c1; ++c) std::memcpy(out + c * 4, &device[src[c]], 4);
                return;
            }
            for (int c = FC0; c < c1; ++c)
                if (src[c] != transparent) std::memcpy(out + c * 4, &device[src[c]], 4);
            return;
        }
        FLine.resize(static_cast<std::size_t>(FTarget.Width()));
        FTarget.ReadRow(FTop + r, FLine.data());
        for (int c = FC0; c < FC1; ++c) {
            if (src[c] == FTransparent) continue;
            FLine[static_cast<std::size_t>(FLeft + c)] = dsrc ? dsrc[c] : FColors[src[c]];
        }
        FTarget.WriteRow(FTop + r, FLine.data());
    }

private:
    Bitmap& FTarget;
    const int FLeft, FTop;        // where the rectangle's corner lands
    const int FC0, FC1, FR0, FR1; // its columns and rows that land on the bitmap
    const int FTransparent;       // -1: none
    TColor FColors[256];
    std::uint32_t FDevice[256];
    std::optional<Dither216> FDither;
    std::vector<TColor> FDithered;
    std::vector<TColor> FLine;
};

} // namespace

TColor TGIFColorMap::Color(int index) const {
    if (index < 0 || index >= Count) return clBlack;
    const std::uint8_t* e = &Data[static_cast<std::size_t>(index) * 3];
    return RGB(e[0], e[1], e[2]);
}

TGIFImage::TGIFImage(const DisplayFacts& display)
    : DitherOnDraw(display.FewColors()), FLimits(display.Limits) {}

void TGIFImage::Warning(const char* text) const {
    if (OnWarning) OnWarning(text);
}

void TGIFImage::Clear() {
    FHeader = TGIFHeader{};
    FImages.clear();
    FFrameCount = 0;
}

void TGIFImage::LoadFromStream(std::span<const std::uint8_t> bytes) {
    Load(bytes, [](const TGIFHeader&, TGIFSubImage& frame, const GifFrameCodes& codes) {
        DecodeFrame(codes, frame);
    });
}

void TGIFImage::Load(std::span<const std::uint8_t> bytes, const FrameDecoder& decode) {
    Clear();
    TGIFHeader header;
    std::vector<TGIFSubImage> images;
    int frameCount = 0;
    GifReader in(bytes, OnWarning);
    ByteReader& r = in.R;

    auto signature = r.Take(6);
    if (!IsSignature(signature)) {
        r.Seek(4);
        signature = r.Take(6);
        if (!IsSignature(signature)) throw Error(kGifSignatureText);
    }
    header.Version.assign(reinterpret_cast<const char*>(signature.data()) + 3, 3);

    header.Width = r.U16();
    header.Height = r.U16();
    header.Packed = r.U8();
    header.BackgroundColorIndex = r.U8();
    header.AspectRatio = r.U8();
    // The picture becomes a device bitmap of the screen's size: refuse what is past the limits
    // before anything of that size is allocated.
    if (!FLimits.Fits(header.Width, header.Height, BitsPerPixel(PixelFormat::Device)))
        throw Error(kTooLargeText);
    if (header.Packed & 0x80) header.GlobalColorMap = in.ColorMap(header.Packed);

    for (;;) {
        if (in.AtEnd()) {
            Warning(kInvalidTrailerText);
            break;
        }
        const std::uint8_t block = in.Peek();
        if (block == 0) {
            r.Skip(1);
            continue;
        }
        if (block == kTrailer) break;
        if (block != kExtensionIntroducer && block != kImageSeparator) {
            Warning(kUnknownBlockText);
            break;
        }

        // One frame: its extensions, then (unless the data stops) its descriptor and pixels.
        // Only the first frame is kept; the others are read past.
        const bool first = images.empty();
        TGIFSubImage frame;
        bool truncated = false;
        while (!truncated && !in.AtEnd() && in.Peek() == kExtensionIntroducer) {
            r.Skip(1);
            if (in.AtEnd()) {
                Warning(kGifPrematureEndText);
                truncated = true;
                break;
            }
            TGIFExtension ext;
            ext.Label = r.U8();
            switch (ext.Label) {
            case kGraphicControlLabel: {
                truncated = !in.SubBlocks(&ext.Data);
                TGIFGraphicControlExtension gce;
                const auto& d = ext.Data;
                if (d.size() < 4) Warning(kGifPrematureEndText);
                if (d.size() > 0) gce.Packed = d[0];
                if (d.size() > 2) gce.Delay = static_cast<std::uint16_t>(d[1] | (d[2] << 8));
                if (d.size() > 3) gce.TransparentColorIndex = d[3];
                if (!frame.GraphicControl) {
                    frame.GraphicControl = gce;
                    frame.Transparent = gce.Transparent();
                }
                break;
            }
            case kCommentLabel:
            case kTextLabel:
                truncated = !in.SubBlocks(first ? &ext.Data : nullptr);
                break;
            case kApplicationLabel: {
                if (in.AtEnd()) {
                    Warning(kGifPrematureEndText);
                    truncated = true;
                    break;
                }
                if (r.U8() != 11) throw Error(kGifAppBlockSizeText);
                if (r.Left() < 11) {
                    Warning(kGifPrematureEndText);
                    truncated = true;
                    break;
                }
                auto id = r.Take(11);
                ext.Identifier.assign(reinterpret_cast<const char*>(id.data()), 11);
                const bool loop =
                    ext.Identifier == "NETSCAPE2.0" || ext.Identifier == "ANIMEXTS1.0";
                truncated = !in.SubBlocks(&ext.Data);
                // A loop extension's data holds 1 and the 16-bit loop count.
                if (loop && !truncated && ext.Data.size() < 3) throw Error(kGifInvalidDataText);
                if (loop && ext.Data.size() >= 3)
                    ext.LoopCount = static_cast<std::uint16_t>(ext.Data[1] | (ext.Data[2] << 8));
                if (!first) ext.Data.clear();
                break;
            }
            default:
                throw Error(kGifUnknownExtensionText);
            }
            // Nothing reads the extensions but a frame's first graphic control, kept apart; a
            // few are kept, so that a file of millions of empty ones costs no more memory
            // than its own bytes.
            if (first && frame.Extensions.size() < kKeptExtensions)
                frame.Extensions.push_back(std::move(ext));
        }
        if (truncated || in.AtEnd() || in.Peek() == kTrailer || in.Peek() == 0) {
            if (truncated) break;
            continue; // extensions without an image: no frame
        }

        r.Skip(1); // the image separator
        frame.Left = r.U16();
        frame.Top = r.U16();
        frame.Width = r.U16();
        frame.Height = r.U16();
        frame.Packed = r.U8();
        if (frame.Width == 0) frame.Width = header.Width;
        if (frame.Height == 0) frame.Height = header.Height;
        if (frame.Left + frame.Width > header.Width || frame.Top + frame.Height > header.Height)
            Warning(kExceedsScreenText);
        if (frame.Packed & 0x80) {
            if (first)
                frame.LocalColorMap = in.ColorMap(frame.Packed);
            else
                r.Skip(static_cast<std::size_t>(2 << (frame.Packed & 7)) * 3);
        }
        ++frameCount;

        if (!first) {
            if (in.AtEnd()) {
                Warning(kGifPrematureEndText);
                break;
            }
            r.Skip(1); // minimum code size
            if (!in.SubBlocks(nullptr)) break;
            continue;
        }

        // The part of the first frame that lies on the logical screen is all that is kept.
        const int x1 = std::min(frame.Left + frame.Width, header.Width);
        const int y1 = std::min(frame.Top + frame.Height, header.Height);
        if (frame.Left < x1 && frame.Top < y1) {
            frame.PixelWidth = x1 - frame.Left;
            frame.PixelHeight = y1 - frame.Top;
        }
        GifFrameCodes codes;
        codes.Fill = frame.Transparent ? frame.GraphicControl->TransparentColorIndex : 0;
        codes.OnWarning = &OnWarning;
        bool complete = false;
        if (in.AtEnd()) {
            Warning(kGifPrematureEndText);
        } else {
            codes.Present = true;
            codes.MinCodeSize = r.U8();
            codes.Blocks = bytes.subspan(r.Pos());
            complete = in.SubBlocks(nullptr);
        }
        decode(header, frame, codes);
        images.push_back(std::move(frame));
        if (!complete) break;
    }

    FHeader = std::move(header);
    FImages = std::move(images);
    FFrameCount = frameCount;
}

namespace {

bool FrameCoversScreen(const TGIFSubImage& f, const TGIFHeader& header) {
    return !f.Transparent && f.Left == 0 && f.Top == 0 && f.PixelWidth == header.Width &&
           f.PixelHeight == header.Height;
}

} // namespace

bool TGIFImage::CoversScreen() const {
    return !FImages.empty() && FrameCoversScreen(FImages.front(), FHeader);
}

void TGIFImage::Draw(Bitmap& target, int x, int y) const {
    if (FImages.empty()) return;
    const TGIFSubImage& f = FImages.front();
    FramePainter painter(FHeader, f, DitherOnDraw, target, x, y);
    if (!painter.Visible()) return;
    for (int r = 0; r < f.PixelHeight; ++r)
        painter.Row(r, f.Pixels.data() + static_cast<std::size_t>(r) * f.PixelWidth);
}

namespace {

// Frames as wide as the screen, at its left edge and wholly on it, drawn without diffusion: their
// rows follow one another in the picture, which is then the decoded output itself, a device pixel
// for each index; an interlaced frame's rows, so decoded in the order of the four passes, are
// then put in their places.
bool DecodesIntoPixels(const TGIFHeader& header, const TGIFSubImage& f, bool dither,
                       const Bitmap& target) {
    return !dither && f.Left == 0 && f.Width == header.Width && f.PixelWidth == f.Width &&
           f.PixelHeight == f.Height && target.Format() == PixelFormat::Device &&
           target.RowStride() == static_cast<std::size_t>(f.Width) * 4;
}

// Rows in the order of the four passes put in their places, each moved once: a row takes the one
// that belongs there, round each cycle of the permutation.
void PassesToRows(std::uint8_t* rows, unsigned height, std::size_t stride) {
    std::vector<unsigned> from(height); // where the row that belongs at each row was decoded
    RowOrder order(height, true);
    for (unsigned i = 0; !order.Done(); ++i, order.Next()) from[order.Row()] = i;
    std::vector<bool> placed(height);
    std::vector<std::uint8_t> held(stride);
    for (unsigned start = 0; start < height; ++start) {
        if (placed[start] || from[start] == start) continue;
        std::memcpy(held.data(), rows + start * stride, stride);
        unsigned at = start;
        while (from[at] != start) {
            std::memcpy(rows + at * stride, rows + from[at] * stride, stride);
            placed[at] = true;
            at = from[at];
        }
        std::memcpy(rows + at * stride, held.data(), stride);
        placed[at] = true;
    }
}

void DecodeFrameIntoPixels(const GifFrameCodes& codes, const TGIFSubImage& frame,
                           const FramePainter& painter, Bitmap& target) {
    const std::size_t n = static_cast<std::size_t>(frame.PixelWidth) * frame.PixelHeight;
    if (n == 0) return;
    // A transparent index is the white the picture has there.
    const int transparent = painter.TransparentIndex();
    const std::uint32_t white = target.PixelValue(clWhite);
    std::uint8_t pixels[256 * 4];
    for (int i = 0; i < 256; ++i)
        std::memcpy(pixels + i * 4, i == transparent ? &white : &painter.DevicePixels()[i], 4);
    const unsigned clear = ClearCode(codes.MinCodeSize);
    auto sink = std::make_unique<LinearSink<4>>(target.ScanLine(frame.Top), n, clear, pixels);
    if (codes.Present) DecodeCodes(codes, *sink);
    sink->Finish(pixels + codes.Fill * 4);
    if (frame.Interlaced())
        PassesToRows(target.ScanLine(frame.Top), static_cast<unsigned>(frame.Height),
                     target.RowStride());
}

} // namespace

Bitmap DecodeGif(const ByteSource& source, const DisplayFacts& display) {
    const WholeBytes<PixelAllocator<std::uint8_t>> bytes(source);
    TGIFImage gif(display);
    std::optional<Bitmap> picture;
    gif.Load(bytes.Bytes(), [&](const TGIFHeader& header, TGIFSubImage& frame,
                                const GifFrameCodes& codes) {
        if (gif.DitherOnDraw && frame.Interlaced()) {
            // The diffusion runs down the rows from the top, which the data of an
            // interlaced frame gives in another order: its whole indices are kept, and
            // drawn below.
            DecodeFrame(codes, frame);
            return;
        }
        const Covers covers = FrameCoversScreen(frame, header) ? Covers::EveryPixel : Covers::Part;
        picture = DrawOverWhite(
            header.Width, header.Height,
            [&](Bitmap& target) {
                FramePainter painter(header, frame, gif.DitherOnDraw, target, 0, 0);
                // Rows that follow one another in the picture take the decoded pixels as
                // they come; any other frame is drawn a row at a time.
                if (DecodesIntoPixels(header, frame, gif.DitherOnDraw, target)) {
                    DecodeFrameIntoPixels(codes, frame, painter, target);
                    return;
                }
                auto row = [&painter](unsigned r, const std::uint8_t* indices) {
                    painter.Row(static_cast<int>(r), indices);
                };
                DecodeFrameRows(codes, frame, row);
            },
            covers, gif.FLimits);
        // Its indices are on the picture and nowhere else.
        frame.PixelWidth = frame.PixelHeight = 0;
    });
    if (picture) return std::move(*picture);
    return DrawOverWhite(
        gif.Width(), gif.Height(), [&](Bitmap& target) { gif.Draw(target); },
        gif.CoversScreen() ? Covers::EveryPixel : Covers::Part, gif.FLimits);
}

} // namespace rasto
