// The clipboard's copy of a picture: each type made from the bitmap when asked for, not before.
#include "ui/PictureMimeData.h"
#include "document/Files.h"
#include "formats/PNGImage.h"

#include <QImage>
#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace rasto;

namespace {

struct FormatCase {
    const char* Name;
    PixelFormat Format;
};

const FormatCase kFormats[] = {
    {"device", PixelFormat::Device}, {"bits32", PixelFormat::Bit32}, {"bits24", PixelFormat::Bit24},
    {"bits16", PixelFormat::Bit16},  {"bits15", PixelFormat::Bit15}, {"bits8", PixelFormat::Bit8},
    {"bits4", PixelFormat::Bit4},    {"bits1", PixelFormat::Bit1},
};

Bitmap Noise(PixelFormat format) {
    Bitmap picture(29, 7, format);
    std::mt19937 random(static_cast<unsigned>(format) + 3);
    for (std::size_t i = 0; i < picture.ByteSize(); ++i)
        picture.Bits()[i] = static_cast<std::uint8_t>(random());
    return picture;
}

std::vector<std::uint8_t> Bytes(const QByteArray& a) {
    return {a.begin(), a.end()};
}

void ExpectSameColours(const Bitmap& got, const Bitmap& want) {
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << x << ", " << y;
}

class PictureMimeDataTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureMimeDataTest, OffersThePictureAsPngBmpAndQtsImage) {
    const Bitmap picture = Noise(GetParam().Format);
    QObject owner;
    const PictureMimeData data(picture, owner);
    EXPECT_EQ(data.formats(), (QStringList{QStringLiteral("image/png"), QStringLiteral("image/bmp"),
                                           QStringLiteral("application/x-qt-image")}));
    EXPECT_TRUE(data.hasImage());

    // image/png: the encoder's fast file, of the same colours.
    const std::vector<std::uint8_t> png = Bytes(data.data(QStringLiteral("image/png")));
    std::vector<std::uint8_t> fast;
    BufferSink sink(fast);
    EncodePng(picture, sink, PngEffort::Fast);
    EXPECT_EQ(png, fast);
    ExpectSameColours(DecodePicture(FileKind::Png, png), picture);
    // image/bmp: the ".bmp" file of the picture's own rows.
    EXPECT_EQ(Bytes(data.data(QStringLiteral("image/bmp"))), picture.SaveToStream());
    // Qt's image, which a paste and Qt's other types read.
    const QImage image = qvariant_cast<QImage>(data.imageData());
    ASSERT_EQ(image.size(), QSize(picture.Width(), picture.Height()));
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const QRgb q = image.pixel(x, y);
            ASSERT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)), picture.Pixel(x, y)) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(, PictureMimeDataTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.Name); });

// Nothing is made in advance: what another program gets is the bitmap as it is when it asks.
TEST(PictureMimeData, EachTypeIsMadeWhenAskedFor) {
    Bitmap picture(4, 3, PixelFormat::Bit24);
    FillBitmap(picture, clRed);
    QObject owner;
    const PictureMimeData data(picture, owner);
    FillBitmap(picture, clBlue);
    EXPECT_EQ(
        DecodePicture(FileKind::Png, Bytes(data.data(QStringLiteral("image/png")))).Pixel(3, 2),
        clBlue);
    EXPECT_EQ(Bytes(data.data(QStringLiteral("image/bmp"))), picture.SaveToStream());
    EXPECT_EQ(qvariant_cast<QImage>(data.imageData()).pixel(0, 0), qRgb(0, 0, 255));
}

// The picture is the owner's: once the owner is gone the data offer nothing, and a picture of
// no size gives empty data.
TEST(PictureMimeData, OffersNothingWithoutItsOwnerOrPixels) {
    const Bitmap picture = Noise(PixelFormat::Bit24);
    auto owner = std::make_unique<QObject>();
    const PictureMimeData data(picture, *owner);
    owner.reset();
    EXPECT_TRUE(data.formats().isEmpty());
    EXPECT_FALSE(data.hasImage());
    EXPECT_TRUE(data.data(QStringLiteral("image/png")).isEmpty());
    EXPECT_FALSE(data.imageData().isValid());

    const Bitmap empty;
    QObject keeper;
    const PictureMimeData none(empty, keeper);
    EXPECT_TRUE(none.data(QStringLiteral("image/png")).isEmpty());
    EXPECT_TRUE(none.data(QStringLiteral("image/bmp")).isEmpty());
    EXPECT_TRUE(none.data(QStringLiteral("text/plain")).isEmpty());
}

} // namespace
