// What the process sets before the main window is made; files named on the command line open as
// the Open command opens them, a file that fails is reported as Open reports it, and the others
// still open.
#include "app/StartUp.h"
#include "ShellFixture.h"
#include "document/Files.h"
#include "raster/Bitmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

namespace rasto {
namespace {

// Another program's picture on the clipboard is decoded by Qt's reader, which would refuse one
// over its own 128 MB: the start-up lets it allocate as much as a bitmap may hold.
TEST(SetUpProcessTest, QtsImageReaderMayAllocateWhatABitmapMayHold) {
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(128);
    SetUpProcess();
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(before);
    EXPECT_EQ(static_cast<std::size_t>(limit) << 20, kMaxImageBytes);
}

class StartFilesTest : public ShellTest {};

QString WriteBmp(const QTemporaryDir& dir, const char* name, int w, int h, TColor colour) {
    Bitmap b;
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, colour);
    const std::vector<std::uint8_t> bytes = b.SaveToStream();
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

TEST_F(StartFilesTest, EachFileBecomesADocumentAndAFailureIsReportedAsOpenReportsIt) {
    QTemporaryDir dir;
    const QString red = WriteBmp(dir, "red.bmp", 5, 3, clRed);
    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM not a picture");
    }
    const QString blue = WriteBmp(dir, "blue.bmp", 2, 7, clBlue);

    EXPECT_EQ(
        OpenStartFiles(*Form, {red, broken, dir.filePath(QStringLiteral("missing.pcx")), blue}), 2);
    const QList<TChild*> docs = Form->Documents();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0]->windowTitle(), red);
    EXPECT_EQ(docs[0]->WymX, 5);
    EXPECT_EQ(docs[0]->Picture().Pixel(4, 2), clRed);
    EXPECT_EQ(docs[1]->windowTitle(), blue);
    EXPECT_EQ(docs[1]->WymY, 7);
    EXPECT_FALSE(docs[1]->Modified);
    ASSERT_EQ(Dialogs.Errors.size(), 2u);
    for (const auto& [caption, text] : Dialogs.Errors) {
        EXPECT_EQ(caption, TForm1::AppTitle());
        EXPECT_EQ(text, QString::fromUtf8(kOpenFailedText));
    }
    // The document commands came with the first document.
    EXPECT_TRUE(Menu("Efekty1")->menuAction()->isVisible());
}

TEST_F(StartFilesTest, ARelativeNameBecomesTheFilesFullPath) {
    QTemporaryDir dir;
    const QString green = WriteBmp(dir, "zielony.bmp", 3, 3, clLime);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const int opened = OpenStartFiles(*Form, {QStringLiteral("zielony.bmp")});
    QDir::setCurrent(before);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(Form->Documents().front()->windowTitle(), QFileInfo(green).absoluteFilePath());
}

TEST_F(StartFilesTest, NoFilesLeavesTheWindowEmpty) {
    EXPECT_EQ(OpenStartFiles(*Form, {}), 0);
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_TRUE(Dialogs.Errors.empty());
}

} // namespace
} // namespace rasto
