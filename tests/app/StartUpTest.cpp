// What the process sets before the main window is made; files named on the command line or
// dropped on the frame open as the Open command opens them, a file that fails is reported as Open
// reports it, and the others still open; a drop of anything else is refused.
#include "app/StartUp.h"
#include "ShellFixture.h"
#include "document/Files.h"
#include "raster/Bitmap.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <ostream>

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

// Runs OpenStartFiles against a fresh main window with real files in a temporary directory, then
// compares its return value, the document list and the errors caught by the scripted dialogs. The
// value wanted is the number of files that opened, not the number given, and the documents must
// stand in argument order. Each QTemporaryDir has to outlive the call, since its destructor
// removes the files.
class StartFilesTest : public ShellTest {};

// Returns the same path string that is handed to OpenStartFiles, so a test can compare it with the
// window title. The QFile closes when the function returns, which puts the bytes on disk before
// anyone opens them.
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

    EXPECT_EQ(Form->OpenFiles({red, broken, dir.filePath(QStringLiteral("missing.pcx")), blue}), 2);
    const QList<TChild*> docs = Form->Documents();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0]->windowTitle(), red);
    EXPECT_EQ(docs[0]->WymX, 5);
    EXPECT_EQ(docs[0]->Picture().Pixel(4, 2), clRed);
    EXPECT_EQ(docs[1]->windowTitle(), blue);
    EXPECT_EQ(docs[1]->WymY, 7);
    EXPECT_FALSE(docs[1]->Modified);
    // Both failures in one report, after every file was tried, each named by its full path.
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].first, TForm1::AppTitle());
    EXPECT_EQ(Dialogs.Errors[0].second,
              QStringLiteral("Nie można otworzyć 2 z 4 plików:\n„%1”,\n„%2”.")
                  .arg(broken, dir.filePath(QStringLiteral("missing.pcx"))));
    // The document commands came with the first document.
    EXPECT_TRUE(Menu("Efekty1")->menuAction()->isVisible());
}

TEST_F(StartFilesTest, OneFileThatFailsIsReportedAsOpenReportsIt) {
    QTemporaryDir dir;
    const QString red = WriteBmp(dir, "red.bmp", 5, 3, clRed);
    EXPECT_EQ(Form->OpenFiles({red, dir.filePath(QStringLiteral("missing.bmp"))}), 1);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QString::fromUtf8(kOpenFailedText));
}

// A thousand missing files give one report, not a thousand, naming the first ten.
TEST_F(StartFilesTest, ManyFailuresGiveOneReportNamingTheFirstFiles) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 1000; ++i) files << dir.filePath(QStringLiteral("brak%1.bmp").arg(i));
    EXPECT_EQ(Form->OpenFiles(files), 0);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    const QString text = Dialogs.Errors[0].second;
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Nie można otworzyć 1000 z 1000 plików:\n„%1”,").arg(files[0])))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n„%1”\n").arg(files[9]))) << text.toStdString();
    EXPECT_FALSE(text.contains(files[10])) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\ni jeszcze 990."))) << text.toStdString();
    EXPECT_EQ(Form->DocumentCount(), 0);
}

TEST_F(StartFilesTest, ARelativeNameBecomesTheFilesFullPath) {
    QTemporaryDir dir;
    const QString green = WriteBmp(dir, "zielony.bmp", 3, 3, clLime);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const int opened = Form->OpenFiles({QStringLiteral("zielony.bmp")});
    QDir::setCurrent(before);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(Form->Documents().front()->windowTitle(), QFileInfo(green).absoluteFilePath());
}

TEST_F(StartFilesTest, NoFilesLeavesTheWindowEmpty) {
    EXPECT_EQ(Form->OpenFiles({}), 0);
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_TRUE(Dialogs.Errors.empty());
}

// ---- files dropped on the frame ---------------------------------------------------------------

struct DropCase {
    const char* Name;
    std::function<void(QMimeData&, const QTemporaryDir&)> Fill;
    bool Accepted;
    QStringList Opened; // the captions' file names, in order
    std::size_t Errors;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.Name;
}

QUrl File(const QTemporaryDir& dir, const char* name) {
    return QUrl::fromLocalFile(dir.filePath(QLatin1String(name)));
}

const DropCase kDrops[] = {
    {"TwoPictures",
     [](QMimeData& m, const QTemporaryDir& d) {
         m.setUrls({File(d, "red.bmp"), File(d, "blue.bmp")});
     },
     true,
     {QStringLiteral("red.bmp"), QStringLiteral("blue.bmp")},
     0},
    {"AFailureAmongThem",
     [](QMimeData& m, const QTemporaryDir& d) {
         m.setUrls({File(d, "red.bmp"), File(d, "broken.bmp"), File(d, "missing.pcx"),
                    File(d, "blue.bmp")});
     },
     true,
     {QStringLiteral("red.bmp"), QStringLiteral("blue.bmp")},
     1}, // both failures in one report
    {"AFolder",
     [](QMimeData& m, const QTemporaryDir& d) { m.setUrls({QUrl::fromLocalFile(d.path())}); },
     true,
     {},
     1},
    {"Text",
     [](QMimeData& m, const QTemporaryDir&) { m.setText(QStringLiteral("red.bmp")); },
     false,
     {},
     0},
    {"PictureData",
     [](QMimeData& m, const QTemporaryDir&) {
         QImage img(4, 4, QImage::Format_RGB32);
         img.fill(Qt::red);
         m.setImageData(img);
     },
     false,
     {},
     0},
    {"WebAddress",
     [](QMimeData& m, const QTemporaryDir& d) {
         m.setUrls({File(d, "red.bmp"), QUrl(QStringLiteral("https://example.org/kot.bmp"))});
     },
     false,
     {},
     0},
};

class DropTest : public ShellTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, FilesOpenAsOpenOpensThemAndAnythingElseIsRefused) {
    const DropCase& c = GetParam();
    QTemporaryDir dir;
    WriteBmp(dir, "red.bmp", 5, 3, clRed);
    WriteBmp(dir, "blue.bmp", 2, 7, clBlue);
    {
        QFile f(dir.filePath(QStringLiteral("broken.bmp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM not a picture");
    }
    QMimeData data;
    c.Fill(data, dir);
    // Over a document window too the drop reaches the frame: nothing inside takes drops.
    TChild* before = New(3, 3);
    EXPECT_TRUE(Form->acceptDrops());
    for (QWidget* w :
         std::initializer_list<QWidget*>{before, before->Image, ClientArea->viewport()})
        EXPECT_FALSE(w->acceptDrops());
    const QPoint at = Form->mapFromGlobal(before->Image->mapToGlobal(QPoint(1, 1)));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.Accepted);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &drop);
    EXPECT_EQ(drop.isAccepted(), c.Accepted);
    QApplication::processEvents();
    QStringList opened;
    for (TChild* d : Form->Documents())
        if (d != before) opened << QFileInfo(d->windowTitle()).fileName();
    EXPECT_EQ(opened, c.Opened);
    ASSERT_EQ(Dialogs.Errors.size(), c.Errors);
    // Open's report: of one file as Open gives it, of several naming them.
    for (const auto& [caption, text] : Dialogs.Errors)
        EXPECT_TRUE(text == QString::fromUtf8(kOpenFailedText) ||
                    text.startsWith(QStringLiteral("Nie można otworzyć 2 z ")))
            << text.toStdString();
    for (TChild* d : Form->Documents()) {
        if (d == before) continue;
        EXPECT_FALSE(d->Modified);
        EXPECT_TRUE(QFileInfo(d->windowTitle()).isAbsolute());
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, DropTest, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace rasto
