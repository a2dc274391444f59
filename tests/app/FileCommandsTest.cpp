// Open, Save and Save as through the window, with BMP files in a scratch folder.
#include "ShellFixture.h"

#include "document/Files.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <ostream>

using namespace rasto;

namespace {

// Drives the window's file handlers with scripted dialogs, then checks captions, the Modified
// flag, pixels, reported error texts and the files left on disk. A test queues its answers in
// Dialogs.OpenNames or Dialogs.SaveNames before it calls a handler, with std::nullopt for a
// cancelled dialog. Input files come from WriteBmp and EightBitPicture; saved ones are read back
// with ReadAll as raw bytes or with OpenPicture as pixels. The last suite puts Qt's own file
// dialog in place of the scripted one and types into it.
Bitmap EightBitPicture() {
    Bitmap b(5, 4, PixelFormat::Bit8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) b.SetPixel(x, y, (x + y) % 2 ? clRed : clNavy);
    return b;
}

// The QFile closes when this returns, so the bytes are on disk before the caller opens the path. A
// failed ASSERT leaves only this helper; the calling test runs on.
void WriteBmp(const QString& path, const Bitmap& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const auto bytes = b.SaveToStream();
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A file that cannot be opened gives an empty array, so a later startsWith() check fails instead
// of crashing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class FileCommandsTest : public ShellTest {
protected:
    QString Path(const char* name) const { return Dir.filePath(QString::fromUtf8(name)); }
    // gtest builds a new fixture object for each test, so each gets its own folder, which is
    // deleted with the object.
    QTemporaryDir Dir;
};

TEST_F(FileCommandsTest, DialogsOfferTheirFilters) {
    Dialogs.OpenNames = {std::nullopt};
    Form->ToolButton3Click();
    EXPECT_EQ(
        Dialogs.OpenFilters,
        (QStringList{QStringLiteral("All (*.gif;*.pcx;*.jpg;*.jpeg;*.bmp;*.png)"),
                     QStringLiteral("GIF Image  (*.gif)"), QStringLiteral("PCX Files  (*.pcx)"),
                     QStringLiteral("JPEG Image File (*.jpg)"),
                     QStringLiteral("JPEG Image File (*.jpeg)"), QStringLiteral("Bitmaps (*.bmp)"),
                     QStringLiteral("PNG Image (*.png)")}));
    EXPECT_EQ(Form->DocumentCount(), 0); // cancelled: nothing made

    New(2, 2);
    Dialogs.SaveNames = {std::nullopt};
    Form->Zapiszjako1Click(Active());
    // The save list is the open list without its first, combined entry. That makes GIF entry 0 and
    // "Bitmaps (*.bmp)" entry 4, the numbering kSaveEntries relies on.
    EXPECT_EQ(Dialogs.SaveFilters, Dialogs.OpenFilters.mid(1));
    EXPECT_EQ(Dialogs.SaveFilters.at(Dialogs.SaveDefaultFilter), QStringLiteral("Bitmaps (*.bmp)"));
    EXPECT_EQ(Dialogs.SaveSuffix, QStringLiteral("bmp"));
    EXPECT_TRUE(Form->ActiveChild()->Modified); // cancelled: unchanged
}

TEST_F(FileCommandsTest, OpenedBmpKeepsItsFormatAndIsNotModified) {
    const QString path = Path("eight.bmp");
    WriteBmp(path, EightBitPicture());
    Dialogs.OpenNames = {path};
    Form->ToolButton3Click();
    ASSERT_EQ(Form->DocumentCount(), 1);
    TChild* d = Form->ActiveChild();
    // The caption holds the full path, and a later Save takes its target from the caption.
    EXPECT_EQ(d->windowTitle(), path);
    EXPECT_FALSE(d->Modified);
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Bit8);
    EXPECT_TRUE(SamePicture(d->Picture(), EightBitPicture()));
    EXPECT_EQ(d->WymX, 5);
    EXPECT_EQ(d->WymY, 4);
    EXPECT_EQ(d->ImageSize(), QSize(5, 4));
    EXPECT_TRUE(Menu("Efekty1")->menuAction()->isVisible());
    EXPECT_TRUE(Item("Zapisz1")->isEnabled());
}

TEST_F(FileCommandsTest, BmpDataUnderAPcxNameOpens) {
    const QString path = Path("x.pcx");
    WriteBmp(path, EightBitPicture());
    Dialogs.OpenNames = {path};
    Form->ToolButton3Click();
    ASSERT_EQ(Form->DocumentCount(), 1);
    EXPECT_TRUE(Dialogs.Errors.empty());
    // The same bytes under a .bmp name keep Bit8; under this name the picture arrives in the
    // Device format, with its pixels intact.
    EXPECT_EQ(Form->ActiveChild()->Picture().Format(), PixelFormat::Device);
    // x + y is 1 here, which is odd, so EightBitPicture put clRed at this place.
    EXPECT_EQ(Form->ActiveChild()->Picture().Pixel(1, 0), clRed);
}

// What the test puts on disk before opening: None writes no file, Bitmap writes a valid BMP and
// Text writes a few plain characters.
enum class Content { None, Bitmap, Text };

struct BadOpenCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores.
    const char* Name;
    const char* File;
    Content Holds;
};

// The first two rows hold valid BMP data, so only the name can make them fail. The last has a
// known extension, so there the content must be what fails.
const BadOpenCase kBadOpens[] = {
    {"Unknown_extension", "photo.jfif", Content::Bitmap},
    {"No_extension", "photo", Content::Bitmap},
    {"Missing_file", "gone.bmp", Content::None},
    {"Not_a_bitmap", "text.bmp", Content::Text},
};

class BadOpenTest : public FileCommandsTest, public ::testing::WithParamInterface<BadOpenCase> {};

TEST_P(BadOpenTest, FailsWithTheFixedTextAndLeavesNoWindow) {
    const BadOpenCase& c = GetParam();
    TChild* other = New(3, 3);
    // Gives the open document an undo step; without it the Undo button would be off anyway and the
    // last check could not hold.
    Form->TakeUndoSnapshot();
    const QString path = Path(c.File);
    if (c.Holds == Content::Bitmap) WriteBmp(path, EightBitPicture());
    if (c.Holds == Content::Text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no picture");
    }
    Dialogs.OpenNames = {path};
    Form->ToolButton3Click();
    Settle();
    // Has to be an ASSERT, since the next lines read Errors[0].
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].first, TForm1::AppTitle());
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Nie można otworzyć pliku."));
    EXPECT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(Form->ActiveChild(), other);
    // The other document's commands and its undo step are as they were.
    EXPECT_TRUE(Menu("Efekty1")->menuAction()->isVisible());
    EXPECT_TRUE(Button("ToolButton20")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOpenTest, ::testing::ValuesIn(kBadOpens),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FileCommandsTest, FailedOpenWithoutDocumentsKeepsTheCommandsOff) {
    Dialogs.OpenNames = {Path("nothing.gif")};
    Form->ToolButton3Click();
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_FALSE(Menu("Efekty1")->menuAction()->isVisible());
    EXPECT_FALSE(Item("Zapisz1")->isEnabled());
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
}

TEST_F(FileCommandsTest, SavingANewPictureAsksForANameThenUsesIt) {
    TChild* d = New(4, 3, 2, clMaroon);
    const QString path = Path("b.bmp");
    Dialogs.SaveNames = {path};
    Form->ToolButton15Click(Active());
    EXPECT_EQ(Dialogs.SaveAsked, 1);
    EXPECT_EQ(d->windowTitle(), path);
    EXPECT_FALSE(d->Modified);
    // Panel 4 is refreshed by the timer handler, so it is called directly instead of waiting for a
    // tick.
    Form->Timer1Timer();
    EXPECT_EQ(Form->PanelText(4), QString());
    const Bitmap back = OpenPicture(QFile::encodeName(path).toStdString());
    EXPECT_TRUE(SamePicture(back, d->Picture()));

    // The second Save writes to the caption's file without asking and replaces it.
    const QByteArray first = ReadAll(path);
    // Writing to the picture directly bypasses the window's commands, so the test sets Modified
    // itself. Maroon turns to white, which makes the second file's bytes differ from the first.
    d->Picture().SetPixel(0, 0, clWhite);
    d->Modified = true;
    Form->ToolButton15Click(Active());
    EXPECT_EQ(Dialogs.SaveAsked, 1);
    EXPECT_FALSE(d->Modified);
    EXPECT_NE(ReadAll(path), first);
    EXPECT_EQ(OpenPicture(QFile::encodeName(path).toStdString()).Pixel(0, 0), clWhite);
}

TEST_F(FileCommandsTest, SaveUnderAnUnknownExtensionFailsAndLosesTheName) {
    // Makes d the second document, so the caption it falls back to is "Nowy_2".
    New(2, 2);
    TChild* d = New(2, 2);
    const QString path = Path("a.bmp");
    // Answers are used in order: the first Save as succeeds, and the second fails on its
    // extension.
    Dialogs.SaveNames = {path, Path("b.tif")};
    Form->Zapiszjako1Click(Active());
    ASSERT_EQ(d->windowTitle(), path);
    Form->Zapiszjako1Click(Active());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowy_2"));
    EXPECT_TRUE(d->Modified);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Nie można zapisać pliku."));
    EXPECT_FALSE(QFile::exists(Path("b.tif")));
    EXPECT_TRUE(QFile::exists(path)); // the earlier file is untouched
}

TEST_F(FileCommandsTest, PcxNameSavesBmpDataThatOpensAgain) {
    TChild* d = New(3, 2, 4, clOlive);
    const QString path = Path("c.pcx");
    ASSERT_NO_THROW(Form->SaveAs(d, path));
    EXPECT_TRUE(ReadAll(path).startsWith("BM"));
    Dialogs.OpenNames = {path};
    Form->ToolButton3Click();
    ASSERT_EQ(Form->DocumentCount(), 2);
    EXPECT_EQ(Form->ActiveChild()->Picture().Pixel(2, 1), clOlive);
}

TEST_F(FileCommandsTest, DocumentWhoseFileWasDeletedSavesThroughTheDialog) {
    const QString path = Path("old.bmp");
    WriteBmp(path, EightBitPicture());
    Dialogs.OpenNames = {path};
    Form->ToolButton3Click();
    // The caption still names this path, but Save writes there without asking only while the file
    // exists.
    ASSERT_TRUE(QFile::remove(path));
    Dialogs.SaveNames = {Path("new.bmp")};
    Form->ToolButton15Click(Active());
    EXPECT_EQ(Dialogs.SaveAsked, 1);
    EXPECT_EQ(Form->ActiveChild()->windowTitle(), Path("new.bmp"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(FileCommandsTest, FileNamedLikeTheCaptionInTheCurrentFolderIsUsed) {
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    // The temporary QFile closes at the end of the statement and leaves an empty file whose name
    // equals the first document's caption.
    QFile(Path("Nowy_1")).open(QIODevice::WriteOnly);
    TChild* d = New(2, 2);
    Form->ToolButton15Click(Active()); // no dialog: the name exists, and its empty extension fails
    // The current folder belongs to the whole process, so it is put back before an ASSERT can
    // leave the test.
    QDir::setCurrent(saved);
    EXPECT_EQ(Dialogs.SaveAsked, 0);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Nie można zapisać pliku."));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowy_1"));
    EXPECT_TRUE(d->Modified);
}

TEST_F(FileCommandsTest, UndoAfterSavingLeavesTheDocumentUnmodified) {
    TChild* d = New(2, 2);
    Form->TakeUndoSnapshot();
    d->Picture().SetPixel(0, 0, clBlack);
    Form->SaveAs(d, Path("u.bmp"));
    Form->ToolButton20Click(Active());
    EXPECT_EQ(d->Picture().Pixel(0, 0), clWhite);
    EXPECT_FALSE(d->Modified);
    EXPECT_TRUE(d->close()); // asks nothing
    EXPECT_TRUE(Dialogs.Questions.empty());
}

// The real save dialog: a name typed without an extension takes the extension of the entry chosen
// in the list of file types; a name typed with one keeps it.
struct SaveEntryCase {
    const char* Name;
    int Entry; // in "GIF Image  (*.gif)", "PCX Files  (*.pcx)", ... "Bitmaps (*.bmp)"
    const char* Typed;
    const char* Saved;
    // Compared as a C string, so the expected bytes end at the first zero.
    const char* Magic; // the file's first bytes
};

// gtest finds this by argument lookup and prints the case name instead of the struct's raw bytes.
void PrintTo(const SaveEntryCase& c, std::ostream* os) {
    *os << c.Name;
}

// The last row picks the GIF entry but types .bmp; the BM signature shows that the typed extension
// also decides the format written.
const SaveEntryCase kSaveEntries[] = {
    {"Gif", 0, "obrazek", "obrazek.gif", "GIF87a"},
    {"Pcx", 1, "obrazek", "obrazek.pcx", "BM"},
    {"Jpg", 2, "obrazek", "obrazek.jpg", "\xFF\xD8\xFF"},
    {"Jpeg", 3, "obrazek", "obrazek.jpeg", "\xFF\xD8\xFF"},
    {"Bmp", 4, "obrazek", "obrazek.bmp", "BM"},
    {"TypedExtensionStays", 0, "kot.bmp", "kot.bmp", "BM"},
};

class SaveDialogEntryTest : public FileCommandsTest,
                            public ::testing::WithParamInterface<SaveEntryCase> {};

TEST_P(SaveDialogEntryTest, NameWithoutExtensionTakesTheChosenEntrysOne) {
    const SaveEntryCase& c = GetParam();
    TChild* d = New(4, 4);
    SetAppDialogs(nullptr); // Qt's dialogs, driven as a user drives them
    // Registered before the click, because Save as does not return until the dialog closes.
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(Dir.path());
        // These are the object names inside Qt's own widget dialog. If either is missing the
        // dialog is rejected, so that the test fails instead of hanging.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            ADD_FAILURE() << "no list of file types or no name field";
            dialog->reject();
            return;
        }
        // Home goes to entry 0 whatever entry was preselected; Entry 2 then needs two Down keys to
        // reach *.jpg.
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < c.Entry; ++i) QTest::keyClick(types, Qt::Key_Down);
        name->clear();
        QTest::keyClicks(name, QLatin1String(c.Typed));
        QTest::keyClick(name, Qt::Key_Return);
    });
    Form->Zapiszjako1Click(*d);
    SetAppDialogs(&Dialogs);
    // Comparing the whole listing also catches a stray second file, such as one saved without its
    // extension.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QLatin1String(c.Saved)});
    EXPECT_TRUE(ReadAll(Path(c.Saved)).startsWith(c.Magic));
    EXPECT_EQ(d->windowTitle(), Path(c.Saved));
    EXPECT_TRUE(Dialogs.Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Entries, SaveDialogEntryTest, ::testing::ValuesIn(kSaveEntries),
                         [](const auto& info) { return std::string(info.param.Name); });
