// The JPEG optimizer, driven through its handlers and simulated input on a real main window.
// The JPEG files are judged by their own markers (quality from the quantisation table, baseline or
// progressive from the frame marker), not by the codec that wrote them.
#include "../app/ShellFixture.h"
#include "../support/JpegMarkers.h"
#include "document/Files.h"
#include "ui/JPEGOptiFrames.h"
#include "ui/JPEGOptiFrmU.h"
#include "ui/SpinEdit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace rasto {
namespace {

using test::QualityOf;
using test::ReadJpegMarkers;

std::vector<std::uint8_t> FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Smooth colour ramps with a little texture: compresses like a photograph, so quality shows in
// the file's size.
Bitmap PhotoLike(int w, int h) {
    Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, RGB((x * 255) / w, (y * 255) / h, ((x ^ y) * 37 + x * y) & 0xFF));
    return bmp;
}

QImage Shown(const QLabel* image) {
    return image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

class JPEGOptiTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Cache.isValid());
        FOldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", Cache.path().toLocal8Bit());
        Dialog = new TJPEGOptiFrm(Form.get(), TForm1::AppTitle(), ScreenDisplayFacts());
    }
    void TearDown() override {
        if (Dialog && Dialog->isVisible()) Dialog->hide();
        if (Form) ShellTest::TearDown();
        qputenv("XDG_CACHE_HOME", FOldCache);
    }

    const std::vector<std::pair<QString, QString>>& Errors() const { return Dialogs.Errors; }

    // The dialog shown on a picture, after the trial that showing starts.
    void Open(const Bitmap& picture) {
        Dialog->SetSource(&picture);
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog->TrialJpeg().empty(); }, 10000));
    }

    QLineEdit* Field() const { return Dialog->SpinEdit1->findChild<QLineEdit*>(); }

    // Typed as the user types, with the field focused.
    void Type(const QString& keys) {
        Dialog->activateWindow();
        Dialog->PageControl1->setCurrentIndex(0);
        Dialog->SpinEdit1->setFocus();
        QTest::keyClicks(Field(), keys);
    }
    void SelectAllAndType(const QString& keys) {
        Dialog->activateWindow();
        Dialog->SpinEdit1->setFocus();
        Field()->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(Field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(Field(), keys);
    }

    QString Scratch(const char* name) const {
        return QDir(Dialog->ScratchFolder()).filePath(QLatin1String(name));
    }

    QTemporaryDir Cache;
    TJPEGOptiFrm* Dialog = nullptr;
    Bitmap Picture = PhotoLike(64, 48);

private:
    QByteArray FOldCache;
};

TEST_F(JPEGOptiTest, OpeningShowsQuality90BaselineAndBothSizesAtOnce) {
    EXPECT_EQ(Dialog->Panel2->text(), QStringLiteral("Size: N/A"));
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: N/A"));
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Optymalizuj do JPEG..."));
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("10"));
    EXPECT_TRUE(Dialog->RadioButton1->isChecked());
    Open(Picture);

    const auto& jpeg = Dialog->TrialJpeg();
    EXPECT_EQ(QualityOf(jpeg), 90);
    const auto markers = ReadJpegMarkers(jpeg);
    EXPECT_EQ(markers.FrameMarker, 0xC0);
    EXPECT_EQ(markers.Width, 64);
    EXPECT_EQ(markers.Height, 48);
    // BMP of a device picture: 54 header bytes and 4 bytes a pixel.
    EXPECT_EQ(Dialog->Panel2->text(), QStringLiteral("Size: %1 B").arg(54 + 64 * 48 * 4));
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: %1 B").arg(jpeg.size()));
    EXPECT_EQ(FileBytes(Scratch("test.jpg")), jpeg);
    EXPECT_TRUE(Dialog->Timer1->isActive());

    // A picture that fits its box is shown at its own size, pixel for pixel.
    const QImage before = Shown(Dialog->Image1);
    ASSERT_EQ(before.size(), QSize(64, 48));
    for (QPoint p : {QPoint(0, 0), QPoint(63, 0), QPoint(17, 29), QPoint(63, 47)}) {
        const TColor c = Picture.Pixel(p.x(), p.y());
        EXPECT_EQ(before.pixel(p), qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) << p.x();
    }
    EXPECT_EQ(Shown(Dialog->Image2).size(), QSize(64, 48));
}

// The previews are decoded for the display the dialog was given, as Open decodes: on a screen of
// 256 colours or fewer the JPEG is quantised to at most 256.
TEST_F(JPEGOptiTest, ThePreviewIsDecodedForTheDisplayGiven) {
    const auto previewColours = [&](int depth) {
        delete Dialog;
        Dialog = new TJPEGOptiFrm(Form.get(), TForm1::AppTitle(), DisplayFacts{depth});
        Open(Picture);
        const QImage after = Shown(Dialog->Image2);
        EXPECT_EQ(after.size(), QSize(64, 48)) << "shown at its own size, not averaged";
        QSet<QRgb> colours;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) colours.insert(after.pixel(x, y));
        Dialog->hide();
        return colours.size();
    };
    EXPECT_LE(previewColours(8), 256);
    EXPECT_GT(previewColours(32), 256);
    EXPECT_TRUE(Errors().empty());
}

struct DegreeCase {
    const char* Name;
    const char* Typed;
    int Quality;
};

class JPEGOptiDegreeTest : public JPEGOptiTest, public ::testing::WithParamInterface<DegreeCase> {};

TEST_P(JPEGOptiDegreeTest, TheDegreeSetsQuality100MinusIt) {
    Open(Picture);
    const std::size_t atTen = Dialog->TrialJpeg().size();
    SelectAllAndType(QString::fromLatin1(GetParam().Typed));
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), GetParam().Quality);
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: %1 B").arg(Dialog->TrialJpeg().size()));
    // A lower degree keeps more: the file grows.
    if (GetParam().Quality > 90)
        EXPECT_GT(Dialog->TrialJpeg().size(), atTen);
    else
        EXPECT_LT(Dialog->TrialJpeg().size(), atTen);
    EXPECT_TRUE(Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Degrees, JPEGOptiDegreeTest,
                         ::testing::Values(DegreeCase{"One", "1", 99},
                                           DegreeCase{"NinetyNine", "99", 1},
                                           DegreeCase{"Fifty", "50", 50},
                                           // accepted while typed; corrected on leaving
                                           DegreeCase{"Zero", "0", 100}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JPEGOptiTest, AtMostTwoCharactersAreTyped) {
    Open(Picture);
    SelectAllAndType(QStringLiteral("123"));
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("12"));
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 88);
}

TEST_F(JPEGOptiTest, TypedZeroBecomesOneOnLeaving) {
    Open(Picture);
    SelectAllAndType(QStringLiteral("0"));
    ASSERT_EQ(QualityOf(Dialog->TrialJpeg()), 100);
    Dialog->Button2->setFocus(); // the field loses the focus
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(Dialog->SpinEdit1->value(), 1);
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 99);
}

TEST_F(JPEGOptiTest, ClearingTheFieldPutsBackOneAndCompressesAtIt) {
    Open(Picture);
    SelectAllAndType(QString()); // backspace over the selected "10"
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(Dialog->SpinEdit1->value(), 1);
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 99);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(JPEGOptiTest, TheArrowsChangeTheDegree) {
    Open(Picture);
    Dialog->SpinEdit1->stepUp();
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 89);
    Dialog->SpinEdit1->setValue(99);
    Dialog->SpinEdit1->stepUp(); // stops at the end of the range
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("99"));
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 1);
}

TEST_F(JPEGOptiTest, SwitchingEncodingRecompressesAndRestartsBothAnimations) {
    Open(Picture);
    // Only the ticks below move the frames: the real timer would also tick while a trial runs
    // longer than its period on a busy machine.
    Dialog->Timer1->stop();
    for (int i = 0; i < 5; ++i) Dialog->Timer1Timer();
    ASSERT_NE(Dialog->NormalFrame, kNormalFrameCount);

    Dialog->RadioButton2->click();
    EXPECT_EQ(ReadJpegMarkers(Dialog->TrialJpeg()).FrameMarker, 0xC2);
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 90);
    EXPECT_EQ(Dialog->NormalFrame, kNormalFrameCount);
    EXPECT_EQ(Dialog->ProgresFrame, 0);

    for (int i = 0; i < 3; ++i) Dialog->Timer1Timer();
    ASSERT_EQ(Dialog->ProgresFrame, 3);
    Dialog->RadioButton1->click();
    EXPECT_EQ(ReadJpegMarkers(Dialog->TrialJpeg()).FrameMarker, 0xC0);
    EXPECT_EQ(Dialog->NormalFrame, kNormalFrameCount);
    EXPECT_EQ(Dialog->ProgresFrame, 0);
    // Clicking the button already checked changes nothing.
    Dialog->Timer1Timer();
    Dialog->RadioButton1->click();
    EXPECT_EQ(Dialog->NormalFrame, kNormalFrameCount - 1);
}

// Ticks the animation once per entry of `expected` (frame indices, -1 for the blank square of the
// very first tick) and checks the picture each tick shows.
void ExpectTicks(TJPEGOptiFrm* dialog, const std::vector<QImage>& frames,
                 const std::vector<int>& expected) {
    QImage blank(kExampleSide, kExampleSide, QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (std::size_t t = 0; t < expected.size(); ++t) {
        dialog->Timer1Timer();
        const int f = expected[t];
        const QImage want =
            f < 0 ? blank : frames[std::size_t(f)].convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Shown(dialog->Image3), want) << "tick " << t << ", frame " << f;
    }
}

TEST_F(JPEGOptiTest, AnimationsPlayTheirFramesAndHoldTheLastOneTick) {
    std::vector<int> standard = {-1};
    for (int f = kNormalFrameCount - 1; f >= 0; --f) standard.push_back(f);
    standard.push_back(0); // held
    standard.push_back(kNormalFrameCount - 1);
    ExpectTicks(Dialog, Dialog->Normal, standard);

    Dialog->RadioButton2->setChecked(true);
    std::vector<int> progressive;
    for (int f = 0; f < kProgresFrameCount; ++f) progressive.push_back(f);
    progressive.push_back(kProgresFrameCount - 1); // held
    progressive.push_back(0);
    ExpectTicks(Dialog, Dialog->Progres, progressive);
    EXPECT_EQ(Dialog->Timer1->interval(), 300);
}

TEST(JPEGOptiFramesTest, FramesFollowTheirRules) {
    const QImage example = PlaceholderExamplePicture();
    const auto normal = PlaceholderNormalFrames();
    const auto progres = PlaceholderProgresFrames();
    ASSERT_EQ(normal.size(), std::size_t(kNormalFrameCount));
    ASSERT_EQ(progres.size(), std::size_t(kProgresFrameCount));
    // How many top rows of a frame are the example's.
    auto rowsOfExample = [&](const QImage& frame) {
        int rows = 0;
        while (rows < kExampleSide &&
               frame.copy(0, rows, kExampleSide, 1) == example.copy(0, rows, kExampleSide, 1))
            ++rows;
        return rows;
    };
    EXPECT_EQ(rowsOfExample(normal.front()), kExampleSide);
    EXPECT_EQ(rowsOfExample(normal.back()), 1);
    for (std::size_t i = 1; i < normal.size(); ++i)
        EXPECT_LT(rowsOfExample(normal[i]), rowsOfExample(normal[i - 1])) << i;
    for (int i = 0; i < kProgresFrameCount; ++i) {
        EXPECT_EQ(progres[std::size_t(i)].size(), QSize(kExampleSide, kExampleSide));
        EXPECT_EQ(progres[std::size_t(i)] == example, i < 6) << i;
    }
}

TEST_F(JPEGOptiTest, TheSavedFileIsTheTrialByteForByte) {
    Open(Picture);
    Dialog->RadioButton2->setChecked(true);
    SelectAllAndType(QStringLiteral("25"));
    const auto trial = Dialog->TrialJpeg();
    ASSERT_EQ(QualityOf(trial), 75);
    const QString target = Cache.filePath(QStringLiteral("out.jpg"));
    {
        std::ofstream old(target.toStdString(), std::ios::binary);
        old << "an older file";
    }
    Dialogs.SaveNames.push_back(target);
    Dialog->Button1Click();
    EXPECT_EQ(FileBytes(target), trial);
    EXPECT_EQ(FileBytes(Scratch("test.jpg")), trial);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Dialogs.SaveAskingOverwrite, 1);
    EXPECT_EQ(Dialogs.SaveFilters,
              QStringList{QStringLiteral("Pliki JPEG  (*.jpeg; *.jpg; *.jpe)")});
    EXPECT_EQ(Dialogs.SaveSuffix, QStringLiteral("jpg"));
    EXPECT_FALSE(Dialog->Timer1->isActive());
}

TEST_F(JPEGOptiTest, AFailedOrCancelledSaveKeepsTheDialogOpen) {
    Open(Picture);
    const QString existing = Cache.filePath(QStringLiteral("keep.jpg"));
    {
        std::ofstream old(existing.toStdString(), std::ios::binary);
        old << "keep";
    }
    Dialogs.SaveNames.push_back(std::nullopt); // cancelled
    Dialogs.SaveNames.push_back(Cache.filePath(QStringLiteral("missing/out.jpg")));
    Dialogs.SaveNames.push_back(Cache.path()); // a folder
    for (int i = 0; i < 3; ++i) {
        Dialog->Button1Click();
        EXPECT_TRUE(Dialog->isVisible()) << i;
    }
    const std::pair<QString, QString> failed{TForm1::AppTitle(),
                                             QString::fromUtf8(kSaveFailedText)};
    EXPECT_EQ(Errors(), (std::vector{failed, failed}));
    EXPECT_EQ(FileBytes(existing), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath(QStringLiteral("missing"))));
}

TEST_F(JPEGOptiTest, ScratchFilesLiveInAPrivateFolderThatGoesWithTheProgram) {
    // A file of the user's with a scratch file's name, where a careless program would write.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(base.startsWith(Cache.path()));
    ASSERT_TRUE(QDir().mkpath(base));
    const QString users = QDir(base).filePath(QStringLiteral("test.jpg"));
    {
        std::ofstream f(users.toStdString(), std::ios::binary);
        f << "mine";
    }
    Open(Picture);
    const QString folder = Dialog->ScratchFolder();
    EXPECT_TRUE(folder.startsWith(base + QLatin1Char('/')));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(FileBytes(Scratch("test.jpg")), Dialog->TrialJpeg());
    EXPECT_EQ(FileBytes(Scratch("test1.bmp")), Picture.SaveToStream());
    EXPECT_EQ(FileBytes(users), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
    // Only the two scratch files: nothing half-written is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("test.jpg"), QStringLiteral("test1.bmp")}));

    // Every trial reuses the folder, and it goes when the program ends.
    SelectAllAndType(QStringLiteral("40"));
    EXPECT_EQ(Dialog->ScratchFolder(), folder);
    Dialog->hide();
    Dialog = nullptr;
    Form.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(users));
}

TEST_F(JPEGOptiTest, AFailedTrialIsReportedWhenShownOrSwitchedButNotFromTheField) {
    // The cache location cannot be made: a file stands where its folder would be.
    const QString blocker = Cache.filePath(QStringLiteral("blocker"));
    {
        std::ofstream f(blocker.toStdString(), std::ios::binary);
        f << "x";
    }
    qputenv("XDG_CACHE_HOME", blocker.toLocal8Bit());
    Dialog->SetSource(&Picture);
    Dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Errors().empty(); }, 10000));
    const std::pair<QString, QString> failed{TForm1::AppTitle(),
                                             QStringLiteral("Cannot create file.")};
    EXPECT_EQ(Errors(), std::vector{failed});
    EXPECT_EQ(Dialog->Panel2->text(), QStringLiteral("Size: N/A"));
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: N/A"));
    EXPECT_TRUE(Dialog->TrialJpeg().empty());

    Dialog->RadioButton2->setChecked(true);
    EXPECT_EQ(Errors(), (std::vector{failed, failed}));

    SelectAllAndType(QStringLiteral("30"));
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(Dialog->SpinEdit1->value(), 1);

    // With nothing tried, OK has nothing to save and says so.
    Dialogs.SaveNames.push_back(Cache.filePath(QStringLiteral("out.jpg")));
    Dialog->Button1Click();
    EXPECT_EQ(Errors().back().second, QString::fromUtf8(kSaveFailedText));
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath(QStringLiteral("out.jpg"))));
    EXPECT_TRUE(Dialog->isVisible());
}

TEST_F(JPEGOptiTest, ALargePictureIsShownShrunkAndCompressedWhole) {
    const Bitmap large = PhotoLike(900, 600);
    Open(large);
    const QSize box = Dialog->BoxSize();
    const DisplaySize fit = FitSize(900, 600, box.width(), box.height());
    EXPECT_EQ(Shown(Dialog->Image1).size(), QSize(fit.Width, fit.Height));
    EXPECT_EQ(Shown(Dialog->Image2).size(), QSize(fit.Width, fit.Height));
    EXPECT_LE(fit.Width, box.width());
    EXPECT_LE(fit.Height, box.height());
    const auto markers = ReadJpegMarkers(Dialog->TrialJpeg());
    EXPECT_EQ(markers.Width, 900);
    EXPECT_EQ(markers.Height, 600);
    EXPECT_EQ(Dialog->BmpSize, 54u + 900u * 600u * 4u);
}

TEST_F(JPEGOptiTest, TheWindowKeepsRunningDuringATrial) {
    const Bitmap large = PhotoLike(1600, 1200);
    Open(large);
    int ticks = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start();
    Dialog->RunTrial();
    beat.stop();
    EXPECT_GT(ticks, 0);
}

TEST_F(JPEGOptiTest, TheMenuItemExportsTheActiveDocumentAndTheDialogKeepsItsSettings) {
    Trigger("DoJPEGFile1"); // no document: nothing happens
    EXPECT_FALSE(Dialog->isVisible());

    // Dialog was made by the test; the main window makes its own on first use.
    delete Dialog;
    Dialog = nullptr;
    TChild* first = New(30, 20);
    TJPEGOptiFrm* shown = nullptr;
    std::vector<std::uint8_t> firstTrial;
    QTimer::singleShot(0, [&] {
        shown = Form->findChild<TJPEGOptiFrm*>();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->TrialJpeg().empty(); }, 10000));
        shown->SpinEdit1->SetText(QStringLiteral("50"));
        firstTrial = shown->TrialJpeg();
        shown->Button2->click();
    });
    Item("DoJPEGFile1")->trigger();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(shown->result(), QDialog::Rejected);
    EXPECT_EQ(ReadJpegMarkers(firstTrial).Width, 30);
    EXPECT_EQ(QualityOf(firstTrial), 50);

    New(50, 40);
    ASSERT_NE(Form->ActiveChild(), first);
    std::vector<std::uint8_t> secondTrial;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->TrialJpeg().empty(); }, 10000));
        secondTrial = shown->TrialJpeg();
        shown->Button2->click();
    });
    Form->DoJPEGFile1Click(Active());
    EXPECT_EQ(Form->findChildren<TJPEGOptiFrm*>().size(), 1);
    EXPECT_EQ(ReadJpegMarkers(secondTrial).Width, 50);
    EXPECT_EQ(QualityOf(secondTrial), 50);
}

} // namespace
} // namespace rasto
