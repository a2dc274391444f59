#include "JPEGTrial.h"

#include "Files.h"
#include "JpegExport.h"
#include "SafeSave.h"
#include "formats/JPEGImage.h"
#include "raster/Error.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rasto {

namespace {

std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw Error("Cannot open file");
    return static_cast<std::uint64_t>(st.st_size);
}

// The smallest of 1/1, 1/2, 1/4 and 1/8 at which libjpeg's output (the size divided and rounded
// up) still covers the copy to be shown.
TJPEGScale PreviewScale(int width, int height, DisplaySize shown) {
    constexpr TJPEGScale kScales[] = {TJPEGScale::jsEighth, TJPEGScale::jsQuarter,
                                      TJPEGScale::jsHalf};
    int denom = 8;
    for (TJPEGScale scale : kScales) {
        if ((width + denom - 1) / denom >= shown.Width &&
            (height + denom - 1) / denom >= shown.Height)
            return scale;
        denom /= 2;
    }
    return TJPEGScale::jsFullSize;
}

} // namespace

DisplaySize FitSize(int width, int height, int boxWidth, int boxHeight) {
    if (width <= boxWidth && height <= boxHeight) return {width, height};
    const double scale = std::min(double(boxWidth) / width, double(boxHeight) / height);
    auto side = [scale](int n) { return std::max(1, static_cast<int>(std::nearbyint(n * scale))); };
    return {side(width), side(height)};
}

Bitmap DisplayCopy(const Bitmap& picture, DisplaySize size) {
    const int w = picture.Width(), h = picture.Height();
    if (picture.Empty() || size.Width <= 0 || size.Height <= 0)
        return Bitmap(0, 0, PixelFormat::Bit24);
    Bitmap out(size.Width, size.Height, PixelFormat::Bit24);
    // Box filter: output column x covers source columns [x*w/W, (x+1)*w/W), at least one, rows
    // likewise; the source is read one row at a time, so a large picture costs one pass, no copy.
    auto span = [](int i, int from, int to) {
        const int first = static_cast<int>(static_cast<long long>(i) * from / to);
        const int last = static_cast<int>(static_cast<long long>(i + 1) * from / to);
        return std::pair{first, std::max(last, first + 1)};
    };
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(size.Width));
    for (int x = 0; x < size.Width; ++x)
        columns[static_cast<std::size_t>(x)] = span(x, w, size.Width);
    std::vector<TColor> row(static_cast<std::size_t>(w));
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(size.Width) * 3);
    for (int oy = 0; oy < size.Height; ++oy) {
        const auto [y0, y1] = span(oy, h, size.Height);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            picture.ReadRow(y, row.data());
            std::uint64_t* s = sums.data();
            for (const auto& [x0, x1] : columns) {
                for (int x = x0; x < x1; ++x) {
                    const TColor c = row[static_cast<std::size_t>(x)];
                    s[0] += GetBValue(c);
                    s[1] += GetGValue(c);
                    s[2] += GetRValue(c);
                }
                s += 3;
            }
        }
        std::uint8_t* outRow = out.ScanLine(oy);
        const std::uint64_t* s = sums.data();
        for (const auto& [x0, x1] : columns) {
            const auto n =
                static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            for (int c = 0; c < 3; ++c) *outRow++ = static_cast<std::uint8_t>((s[c] + n / 2) / n);
            s += 3;
        }
    }
    return out;
}

JPEGTrialResult RunJPEGTrial(const Bitmap& picture, const TCompress& comp,
                             const std::string& jpgPath, const std::string& bmpPath, int boxWidth,
                             int boxHeight, const DisplayFacts& display) {
    JPEGTrialResult result;
    // Scratch files: nothing is lost if they never reach the disk, so they are not flushed.
    CompressToFile(comp, picture, jpgPath, Durability::Lazy);
    result.Jpeg = ReadFileBytes(jpgPath);
    TJPEGImage jpeg(display);
    jpeg.LoadFromStream(result.Jpeg);
    const DisplaySize shown = FitSize(jpeg.Width(), jpeg.Height(), boxWidth, boxHeight);
    jpeg.Settings.Scale = PreviewScale(jpeg.Width(), jpeg.Height(), shown);
    result.Preview = DisplayCopy(jpeg.Decode(), shown);
    // The picture's size as an uncompressed BMP, written row by row without a copy.
    WriteFileAtomic(
        bmpPath, [&picture](ByteSink& sink) { picture.SaveToStream(sink); }, Durability::Lazy);
    result.BmpSize = FileSize(bmpPath);
    result.JpgSize = FileSize(jpgPath);
    return result;
}

} // namespace rasto
