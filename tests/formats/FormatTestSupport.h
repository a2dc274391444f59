// Small helpers of the format tests: fixture files and netpbm pictures from other programs.
#pragma once

#include "raster/Bitmap.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace rasto::test {

inline std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream in(std::string(RASTO_TEST_DATA) + "/formats/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PGM (P5) or PPM (P6) with maxval 255, one colour per pixel.
struct Pnm {
    int Width = 0, Height = 0;
    std::vector<TColor> Pixels;
    TColor At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

inline Pnm ReadPnm(const std::string& name) {
    auto bytes = ReadData(name);
    std::string text(bytes.begin(), bytes.end());
    Pnm p;
    char kind = 0;
    int maxval = 0, consumed = 0;
    EXPECT_EQ(
        std::sscanf(text.c_str(), "P%c %d %d %d%n", &kind, &p.Width, &p.Height, &maxval, &consumed),
        4);
    EXPECT_EQ(maxval, 255);
    const int channels = kind == '5' ? 1 : 3;
    const std::uint8_t* px = bytes.data() + consumed + 1;
    EXPECT_GE(bytes.size(), std::size_t(consumed + 1 + p.Width * p.Height * channels)) << name;
    for (int i = 0; i < p.Width * p.Height; ++i, px += channels)
        p.Pixels.push_back(channels == 1 ? RGB(px[0], px[0], px[0]) : RGB(px[0], px[1], px[2]));
    return p;
}

// The first pixel where a picture differs from a reference, as text; empty when all agree.
inline std::string FirstDifference(const Bitmap& bmp, const Pnm& ref) {
    if (bmp.Width() != ref.Width || bmp.Height() != ref.Height)
        return "size " + std::to_string(bmp.Width()) + "x" + std::to_string(bmp.Height());
    for (int y = 0; y < ref.Height; ++y)
        for (int x = 0; x < ref.Width; ++x)
            if (bmp.Pixel(x, y) != ref.At(x, y)) {
                char s[80];
                std::snprintf(s, sizeof s, "(%d, %d): %06X, expected %06X", x, y, bmp.Pixel(x, y),
                              ref.At(x, y));
                return s;
            }
    return {};
}

// The text of the Error that `f` throws; "" when it throws none.
template <class F> std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// A folder of its own for a test that writes files, removed afterwards.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/rasto-formats-XXXXXX";
        FPath = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(FPath); }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The BMP file of a picture whose bytes, the rows' padding included, are random; its rows stored
// top-down (the height negative) when asked.
inline std::vector<std::uint8_t> RandomBmpFile(PixelFormat format, int width, int height,
                                               bool topDown, std::mt19937& random) {
    Bitmap picture(width, height, format);
    for (std::size_t i = 0; i < picture.ByteSize(); ++i)
        picture.Bits()[i] = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> file = picture.SaveToStream();
    if (topDown) {
        const std::int32_t h = -height;
        std::memcpy(&file[22], &h, 4);
    }
    return file;
}

} // namespace rasto::test
