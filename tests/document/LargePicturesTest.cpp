// Pictures as large as the limits allow: a side of 65535 pixels one pixel across, in every pixel
// format, made new and saved and opened again in every kind of file that holds it, and a panorama
// of 240 megapixels opened, turned negative, undone and saved as the editor does it.
#include "../formats/FormatTestSupport.h"
#include "document/Files.h"
#include "document/NewImage.h"
#include "document/Undo.h"
#include "effects/EffectCommands.h"
#include "formats/JPEGImage.h"
#include "raster/Error.h"
#include "raster/Palettes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace rasto;
using rasto::test::ErrorText;
using rasto::test::ReadBytes;
using rasto::test::TempDir;
using rasto::test::WriteBytes;

namespace {

constexpr PixelFormat kAllFormats[] = {PixelFormat::Device, PixelFormat::Bit1,  PixelFormat::Bit4,
                                       PixelFormat::Bit8,   PixelFormat::Bit15, PixelFormat::Bit16,
                                       PixelFormat::Bit24,  PixelFormat::Bit32};

// A picture `length` pixels long and one across.
struct Line {
    const char* Name;
    bool Wide;
    int Width(int length) const { return Wide ? length : 1; }
    int Height(int length) const { return Wide ? 1 : length; }
    Point At(int i) const { return Wide ? Point{i, 0} : Point{0, i}; }
};
constexpr Line kLines[] = {{"wide", true}, {"tall", false}};

// Pixel i of a line: one of 256 colours, changing from pixel to pixel and differing between
// pixels 32768 apart, so that a pixel read or written in another's place shows. The colours of
// runs of `run` pixels (1: every pixel its own).
Bitmap Pattern(const Line& line, int length, PixelFormat format, int run = 1) {
    Bitmap picture(line.Width(length), line.Height(length), format);
    const Palette& colours = HalftonePalette();
    for (int i = 0; i < length; ++i) {
        const int k = i / run;
        const Point p = line.At(i);
        picture.SetPixel(p.X, p.Y, colours[static_cast<std::size_t>((k ^ (k >> 8)) & 255)]);
    }
    return picture;
}

std::string Label(const Line& line, PixelFormat format) {
    return std::string(line.Name) + " " + FormatName(format);
}

// A GIF of a 15- to 32-bit picture holds the colour cube of 216: each channel c at level
// (c + 3) div 51.
TColor CubeColour(TColor c) {
    auto level = [](unsigned v) { return (v + 3) / 51 * 51; };
    return RGB(level(GetRValue(c)), level(GetGValue(c)), level(GetBValue(c)));
}

bool Near(TColor a, TColor b, int tolerance) {
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

TEST(NewPicture, EveryTypeAtTheLongestSides) {
    const TColor background = RGB(200, 60, 30);
    for (int type = 0; type < 5; ++type) {
        const TColor expected = MakeNewPicture(1, 1, type, background).Pixel(0, 0);
        for (const Line& line : kLines) {
            SCOPED_TRACE(std::string(line.Name) + " " + kPictureTypes[type].Text);
            const int w = line.Width(kMaxImageSide), h = line.Height(kMaxImageSide);
            const Bitmap picture = MakeNewPicture(w, h, type, background);
            EXPECT_EQ(picture.Format(), kPictureTypes[type].Format);
            ASSERT_EQ(picture.Width(), w);
            ASSERT_EQ(picture.Height(), h);
            for (int i = 0; i < kMaxImageSide; ++i)
                ASSERT_EQ(picture.Pixel(line.At(i).X, line.At(i).Y), expected) << "pixel " << i;
            const int past = kMaxImageSide + 1;
            EXPECT_EQ(ErrorText([&] {
                          MakeNewPicture(line.Width(past), line.Height(past), type, background);
                      }),
                      kTooLargeText);
        }
    }
}

// Saved and opened again by name in every kind that holds a side of 65535 pixels, from every
// pixel format: the same colour at every pixel (a BMP keeps the format too, a device picture as
// 32 bits; a GIF of 15 to 32 bits the colour cube's). JPEG holds at most 65500: a longer picture is
// not saved and the file there stays as it was, and 65500 comes back within JPEG's error at the
// middle of runs of one colour.
TEST(SaveAndOpen, EveryKindAndFormatAtTheLongestSides) {
    TempDir dir;
    for (const FileKindInfo& row : FileKinds())
        for (const Line& line : kLines)
            for (PixelFormat f : kAllFormats) {
                const std::string ext = row.Extensions.front().Extension;
                SCOPED_TRACE(ext + " " + Label(line, f));
                const std::string path = dir / ("long" + ext);
                if (row.Kind == FileKind::Jpeg) {
                    const std::vector<std::uint8_t> old = {1, 2, 3};
                    WriteBytes(path, old);
                    EXPECT_EQ(
                        ErrorText([&] { SavePicture(Pattern(line, kMaxImageSide, f), path); }),
                        kSaveFailedText);
                    EXPECT_EQ(ReadBytes(path), old);
                    const int length = 65500, run = 64;
                    const Bitmap picture = Pattern(line, length, f, run);
                    SavePicture(picture, path);
                    const Bitmap back = OpenPicture(path);
                    ASSERT_EQ(back.Width(), picture.Width());
                    ASSERT_EQ(back.Height(), picture.Height());
                    for (int i = run / 2; i < length; i += run) {
                        const Point p = line.At(i);
                        ASSERT_TRUE(Near(back.Pixel(p.X, p.Y), picture.Pixel(p.X, p.Y), 8))
                            << "pixel " << i;
                    }
                    continue;
                }
                const Bitmap picture = Pattern(line, kMaxImageSide, f);
                SavePicture(picture, path);
                const Bitmap back = OpenPicture(path);
                if (row.Kind == FileKind::Bmp) {
                    EXPECT_EQ(back.Format(), f == PixelFormat::Device ? PixelFormat::Bit32 : f);
                }
                ASSERT_EQ(back.Width(), picture.Width());
                ASSERT_EQ(back.Height(), picture.Height());
                const bool cube =
                    row.Kind == FileKind::Gif && !IsIndexed(f) && f != PixelFormat::Device;
                for (int i = 0; i < kMaxImageSide; ++i) {
                    const Point p = line.At(i);
                    const TColor c = picture.Pixel(p.X, p.Y);
                    ASSERT_EQ(back.Pixel(p.X, p.Y), cube ? CubeColour(c) : c) << "pixel " << i;
                }
            }
}

// A JPEG file written by libjpeg itself at its defaults (quality 75), a row at a time from
// `row(y, rgb)`, which fills a row of red, green, blue bytes: no picture of its size is made.
void WriteJpeg(const std::string& path, int width, int height,
               const std::function<void(int y, std::uint8_t* rgb)>& row) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err); // a failure ends the test's process
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        row(static_cast<int>(cinfo.next_scanline), rgb.data());
        JSAMPROW r = rgb.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

// A panorama of 40000 x 6000 pixels, 960 MB as the device picture it opens as, through the
// commands as the editor runs them: opened from a file, turned negative through the undo history,
// undone, saved. Blocks of 16 x 16 pixels of one colour, each one coding unit of the file, keep
// the coders' work small and the colour inside a block within a few steps of what was written.
// The picture and its undo snapshot are held at once: about 2 GB.
TEST(Panorama, OpensTurnsNegativeUndoesAndSaves) {
    const int w = 40000, h = 6000, block = 16;
    auto blockColour = [](int bx, int by) {
        return RGB((bx * 7) & 255, (by * 5 + bx) & 255, (bx * 3 + by * 11) & 255);
    };
    TempDir dir;
    const std::string opened = dir / "panorama.jpg", saved = dir / "saved.jpg";
    WriteJpeg(opened, w, h, [&](int y, std::uint8_t* rgb) {
        for (int x = 0; x < w; ++x, rgb += 3) {
            const TColor c = blockColour(x / block, y / block);
            rgb[0] = static_cast<std::uint8_t>(GetRValue(c));
            rgb[1] = static_cast<std::uint8_t>(GetGValue(c));
            rgb[2] = static_cast<std::uint8_t>(GetBValue(c));
        }
    });
    Bitmap picture = OpenPicture(opened);
    ASSERT_EQ(picture.Width(), w);
    ASSERT_EQ(picture.Height(), h);
    ASSERT_EQ(picture.Format(), PixelFormat::Device);
    // Inside blocks (away from the edges between blocks, where their colours blend) across the
    // whole picture: its first and last rows and columns, and both sides of 32768.
    std::vector<Point> samples;
    for (int x : {0, 8, 20008, 32760, 32775, w - 9, w - 1})
        for (int y : {0, 8, 3000, h - 9, h - 1}) samples.push_back({x, y});
    std::vector<TColor> before;
    for (Point p : samples) {
        before.push_back(picture.Pixel(p.X, p.Y));
        EXPECT_TRUE(Near(before.back(), blockColour(p.X / block, p.Y / block), 8))
            << p.X << "," << p.Y;
    }
    UndoHistory undo;
    undo.ApplyEffect(*FindEffectByCliName("negative"), picture, 1, {});
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(picture.Pixel(samples[i].X, samples[i].Y), ~before[i] & 0xFFFFFFu)
            << samples[i].X << "," << samples[i].Y;
    ASSERT_TRUE(undo.Undo(picture, 1));
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(picture.Pixel(samples[i].X, samples[i].Y), before[i])
            << samples[i].X << "," << samples[i].Y;
    SavePicture(picture, saved);
    // The saved file at an eighth of its size: each pixel one 8 x 8 part of a block.
    TJPEGImage jpeg;
    jpeg.LoadFromStream(ReadFileBytes(saved));
    jpeg.Settings.Scale = TJPEGScale::jsEighth;
    const Bitmap small = jpeg.Decode();
    ASSERT_EQ(small.Width(), w / 8);
    ASSERT_EQ(small.Height(), h / 8);
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_TRUE(Near(small.Pixel(samples[i].X / 8, samples[i].Y / 8), before[i], 8))
            << samples[i].X << "," << samples[i].Y;
}

} // namespace
