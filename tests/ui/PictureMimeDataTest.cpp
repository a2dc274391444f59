// The clipboard's copy of a picture: each type made from the bitmap when asked for, not before.
#include "ui/PictureMimeData.h"
#include "document/Files.h"
#include "formats/PNGImage.h"
#include "support/AddressLimit.h"
#include "support/HostileInputs.h"
#include "support/NoisePicture.h"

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

// Clipboard data of one type another program offers.
std::unique_ptr<QMimeData> Offered(const char* type, const std::vector<std::uint8_t>& bytes) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(type), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<qsizetype>(bytes.size())));
    return data;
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

// A paste decodes into the document's picture, beside the clipboard's bytes: under a limit of the
// address space 30 % of a picture above the picture itself (24 MB at 3000 x 2000), each type
// another program offers pastes, where its image, a copy in another layout and the document's
// picture would not fit (a run-length BMP is decoded whole in its own format first, an 8-bit
// picture of a quarter of the size). Run in a child process, which the limit binds alone.
TEST(PastedPicture, NeedsThePictureAlone) {
    if (!RASTO_ADDRESS_LIMITS) GTEST_SKIP() << "no limit of the address space here";
    const std::uint64_t picture = 3000ull * 2000 * 4;
    const struct {
        const char* Type;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"image/png", test::ZeroPng(3000, 2000, 6)},
        {"image/jpeg", test::ArithmeticJpeg(3000, 2000)},
        {"image/bmp", EncodePicture(FileKind::Bmp, test::Noise3000x2000())},
        {"image/bmp", test::RleBmp(3000, 2000)},
    };
    (void)PastedPicture(*Offered("image/png", EncodePicture(FileKind::Png, Bitmap(5, 4))));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " of " + std::to_string(c.Bytes.size()) + " bytes");
        const std::unique_ptr<QMimeData> data = Offered(c.Type, c.Bytes);
        const int status = test::ExitStatusInChild([&] {
            test::LimitAddressSpace(test::AddressSpace() + picture * 13 / 10);
            const Bitmap pasted = PastedPicture(*data);
            return pasted.Width() == 3000 && pasted.Format() == PixelFormat::Device ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "1: wrong picture, 100: it failed (no memory)";
    }
}

} // namespace
