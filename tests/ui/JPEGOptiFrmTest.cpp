// The JPEG optimizer, driven through its handlers and simulated input on a real main window.
// The JPEG files are judged by their own markers (quality from the quantisation table, baseline or
// progressive from the frame marker), not by the codec that wrote them; the boxes by what they
// draw.
#include "../app/ShellFixture.h"
#include "../support/AddressLimit.h"
#include "../support/JpegMarkers.h"
#include "../support/MemoryCap.h"
#include "document/Files.h"
#include "formats/JPEGImage.h"
#include "ui/JPEGOptiFrames.h"
#include "ui/JPEGOptiFrmU.h"
#include "ui/SpinEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <malloc.h>
#include <optional>
#include <ostream>
#include <random>

namespace rasto {
namespace {

using test::QualityOf;
using test::ReadJpegMarkers;

// Reads a whole file into memory. A file that can't be opened gives an empty vector, not an error,
// because the iterator of a failed stream equals the end iterator. Comparing against non-empty
// bytes therefore also proves that the file exists.
std::vector<std::uint8_t> FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Smooth colour ramps with a little texture: compresses like a photograph, so quality shows in
// the file's size.
Bitmap PhotoLike(int w, int h) {
    // Multiplying before the integer division keeps the ramps smooth, but they stop short of 255:
    // in a 64 x 48 picture the pixel (63, 47) gets red 63 * 255 / 64 = 251 and green 47 * 255 / 48
    // = 249. The blue value is (16 * 37 + 63 * 47) & 0xFF = 225; the mask wraps the sum into one
    // byte.
    Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, RGB((x * 255) / w, (y * 255) / h, ((x ^ y) * 37 + x * y) & 0xFF));
    return bmp;
}

// Brings every label's picture to one format, so that whole images can be compared with == and
// single pixels with qRgb, whatever format the pixmap uses on this platform.
QImage Shown(const QLabel* image) {
    return image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the box draws of its whole picture.
QImage Shown(TTrialImage* image) {
    return image->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The trial's JPEG as Open decodes it.
Bitmap Decoded(const std::vector<std::uint8_t>& jpeg) {
    TJPEGImage image;
    image.LoadFromStream(jpeg);
    return image.Decode();
}

// The part of the picture a box has in view: its scroll position and its viewport's size.
Bitmap InView(const Bitmap& picture, const QScrollArea* box) {
    const QSize view = box->viewport()->size();
    Bitmap part(view.width(), view.height(), PixelFormat::Bit24);
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            part.SetPixel(x, y,
                          picture.Pixel(box->horizontalScrollBar()->value() + x,
                                        box->verticalScrollBar()->value() + y));
    return part;
}

class JPEGOptiTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Cache.isValid());
        Dialog = new TJPEGOptiFrm(Form.get(), TForm1::AppTitle(), ScreenDisplayFacts());
    }
    void TearDown() override {
        if (Dialog && Dialog->isVisible()) Dialog->hide();
        if (Form) ShellTest::TearDown();
    }

    // Error messages in the order they were reported, each as its title and its text.
    const std::vector<std::pair<QString, QString>>& Errors() const { return Dialogs.Errors; }

    // The dialog shown on a picture, after the trial that showing starts.
    void Open(const Bitmap& picture) {
        // The trial is not done when show() returns, so the wait runs the event loop until there
        // is JPEG data, for at most 10 seconds. A failed ASSERT here leaves only this helper; the
        // calling test goes on.
        Dialog->SetSource(&picture);
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog->TrialJpeg().empty(); }, 10000));
    }

    // The line edit inside the spin box. Keys are sent here because it is the part that takes the
    // text.
    QLineEdit* Field() const { return Dialog->SpinEdit1->findChild<QLineEdit*>(); }

    // Typed as the user types, with the field focused.
    void Type(const QString& keys) {
        Dialog->activateWindow();
        Dialog->PageControl1->setCurrentIndex(0);
        Dialog->SpinEdit1->setFocus();
        QTest::keyClicks(Field(), keys);
    }
    // Replaces the degree key by key, so the field passes through the shorter texts on the way:
    // "25" is "2" first. An empty string stands for clearing the field with Backspace. The window
    // is activated first because a widget in an inactive window does not get the keyboard focus.
    void SelectAllAndType(const QString& keys) {
        Dialog->activateWindow();
        Dialog->SpinEdit1->setFocus();
        Field()->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(Field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(Field(), keys);
    }

    // Serves as the cache root and also takes the files that tests save. It is deleted together
    // with the fixture.
    QTemporaryDir Cache;
    // A plain pointer that must be set to null as soon as the dialog is destroyed, since TearDown
    // looks at it.
    TJPEGOptiFrm* Dialog = nullptr;
    // Small enough to be shown unscaled, and known pixel by pixel through PhotoLike.
    Bitmap Picture = PhotoLike(64, 48);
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
    EXPECT_TRUE(Dialog->Timer1->isActive());

    // Both pictures at their own size, pixel for pixel, in the middle of their boxes.
    ExpectImageColours(Shown(Dialog->Image1), Picture);
    ExpectImageColours(Shown(Dialog->Image2), Decoded(jpeg));
    for (QScrollArea* box : {Dialog->ScrollBox1, Dialog->ScrollBox2}) {
        const QPoint offCentre =
            box->widget()->geometry().center() - box->viewport()->rect().center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << box->objectName().toStdString();
    }
}

// The previews are decoded for the display the dialog was given, as Open decodes: on a screen of
// 256 colours or fewer the JPEG is quantised to at most 256.
TEST_F(JPEGOptiTest, ThePreviewIsDecodedForTheDisplayGiven) {
    const auto previewColours = [&](int depth) {
        delete Dialog;
        Dialog = new TJPEGOptiFrm(Form.get(), TForm1::AppTitle(), DisplayFacts{depth});
        Open(Picture);
        const QImage after = Shown(Dialog->Image2);
        EXPECT_EQ(after.size(), QSize(64, 48)) << "shown at its own size";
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

// One degree to type and the quality expected from it. Name becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique.
struct DegreeCase {
    const char* Name;
    const char* Typed;
    int Quality;
};

class JPEGOptiDegreeTest : public JPEGOptiTest, public ::testing::WithParamInterface<DegreeCase> {};

// The trial is read straight after typing, with no wait, so the compression has to be finished by
// the time the last key has been handled.
TEST_P(JPEGOptiDegreeTest, TheDegreeSetsQuality100MinusIt) {
    Open(Picture);
    // Size at the starting degree 10, the yardstick for the comparison below. A case of degree 10
    // can't be added: its file would be exactly this size and fail the "smaller" branch.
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

// Covers both ends of the range, 1 and 99, the middle, and 0, which lies just below the range.
INSTANTIATE_TEST_SUITE_P(Degrees, JPEGOptiDegreeTest,
                         ::testing::Values(DegreeCase{"One", "1", 99},
                                           DegreeCase{"NinetyNine", "99", 1},
                                           DegreeCase{"Fifty", "50", 50},
                                           // accepted while typed; corrected on leaving
                                           DegreeCase{"Zero", "0", 100}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The third key is dropped, not the first: "123" leaves 12, and the quality is 100 - 12 = 88.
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
    // Moving the focus is what triggers the correction, and the corrected degree must be
    // compressed again: the quality goes from 100 to 99.
    Dialog->Button2->setFocus(); // the field loses the focus
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(Dialog->SpinEdit1->value(), 1);
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 99);
}

// Unlike a typed zero, an emptied field is corrected at once, while it still has the focus.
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
    // From 10 to 11, so the quality drops from 90 to 89.
    Dialog->SpinEdit1->stepUp();
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 89);
    Dialog->SpinEdit1->setValue(99);
    Dialog->SpinEdit1->stepUp(); // stops at the end of the range
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("99"));
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 1);
}

// NormalFrame counts down from kNormalFrameCount and ProgresFrame counts up from 0. A switch of
// encoding must put both back to these starting values, whichever animation was playing.
TEST_F(JPEGOptiTest, SwitchingEncodingRecompressesAndRestartsBothAnimations) {
    Open(Picture);
    // Only the ticks below move the frames: the real timer would also tick while a trial runs
    // longer than its period on a busy machine.
    Dialog->Timer1->stop();
    for (int i = 0; i < 5; ++i) Dialog->Timer1Timer();
    // The counter has to be away from its starting value, or the reset checked below would prove
    // nothing.
    ASSERT_NE(Dialog->NormalFrame, kNormalFrameCount);

    // Changes only the encoding: the frame marker becomes progressive while the quality stays 90.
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
    // One tick has moved the counter to kNormalFrameCount - 1. A restart would have put
    // kNormalFrameCount back, so finding the lower value shows that the click did nothing.
    Dialog->RadioButton1->click();
    EXPECT_EQ(Dialog->NormalFrame, kNormalFrameCount - 1);
}

// Ticks the animation once per entry of `expected` (frame indices, -1 for the blank square of the
// very first tick) and checks the picture each tick shows.
void ExpectTicks(TJPEGOptiFrm* dialog, const std::vector<QImage>& frames,
                 const std::vector<int>& expected) {
    // Made in RGB32 because that is the format Shown returns.
    QImage blank(kExampleSide, kExampleSide, QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (std::size_t t = 0; t < expected.size(); ++t) {
        // The tick comes before the look, so entry t is the picture shown after t + 1 ticks.
        dialog->Timer1Timer();
        const int f = expected[t];
        const QImage want =
            f < 0 ? blank : frames[std::size_t(f)].convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Shown(dialog->Image3), want) << "tick " << t << ", frame " << f;
    }
}

// The handler is called directly, so the order of the frames can be checked without waiting for
// the timer.
TEST_F(JPEGOptiTest, AnimationsPlayTheirFramesAndHoldTheLastOneTick) {
    // Blank first, then from the last index down to 0, then 0 once more, then round again. With
    // three frames this would be blank, 2, 1, 0, 0, 2.
    std::vector<int> standard = {-1};
    for (int f = kNormalFrameCount - 1; f >= 0; --f) standard.push_back(f);
    standard.push_back(0); // held
    standard.push_back(kNormalFrameCount - 1);
    ExpectTicks(Dialog, Dialog->Normal, standard);

    // The progressive animation has no blank tick and runs upwards. With three frames it would be
    // 0, 1, 2, 2, 0.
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
        // Compares strips one pixel high from the top and stops at the first that differs. The
        // limit comes first in the condition, so no strip is taken from below the picture.
        int rows = 0;
        while (rows < kExampleSide &&
               frame.copy(0, rows, kExampleSide, 1) == example.copy(0, rows, kExampleSide, 1))
            ++rows;
        return rows;
    };
    // Frame 0 is the complete example and the last frame has only its top row, with strictly fewer
    // rows at each higher index. Played from the last index down, as the standard animation does,
    // the picture therefore fills in from the top.
    EXPECT_EQ(rowsOfExample(normal.front()), kExampleSide);
    EXPECT_EQ(rowsOfExample(normal.back()), 1);
    for (std::size_t i = 1; i < normal.size(); ++i)
        EXPECT_LT(rowsOfExample(normal[i]), rowsOfExample(normal[i - 1])) << i;
    // Frames 0 to 5 must equal the example exactly, and those from 6 on must differ from it.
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
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Dialogs.SaveAskingOverwrite, 1);
    EXPECT_EQ(Dialogs.SaveFilters,
              QStringList{QStringLiteral("Pliki JPEG  (*.jpeg; *.jpg; *.jpe)")});
    EXPECT_EQ(Dialogs.SaveSuffix, QStringLiteral("jpg"));
    EXPECT_FALSE(Dialog->Timer1->isActive());
}

// Three ways for a save not to happen, one for each pass of the loop. Cancelling is silent, while
// the other two each report an error, so three attempts leave two messages.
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
    // The missing folder must not be created just to make the save work.
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath(QStringLiteral("missing"))));
}

// The environment variables a test changes, put back afterwards.
class Environment {
public:
    void Set(const char* name, const QByteArray& value) {
        Keep(name);
        qputenv(name, value);
    }
    void Unset(const char* name) {
        Keep(name);
        qunsetenv(name);
    }
    ~Environment() {
        for (auto it = FOld.rbegin(); it != FOld.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    void Keep(const char* name) {
        FOld.emplace_back(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> FOld;
};

// Nothing can read a trial's files, so there are none: not in the cache folder, the home folder
// or the temporary folder, wherever they are and even where no file could be made.
TEST_F(JPEGOptiTest, ATrialWritesNoFile) {
    QTemporaryDir home, temporary;
    ASSERT_TRUE(home.isValid() && temporary.isValid());
    // A file stands where the cache folder would be made.
    const QString blocker = QDir(home.path()).filePath(QStringLiteral("cache"));
    {
        std::ofstream f(blocker.toStdString(), std::ios::binary);
        f << "x";
    }
    const bool rootCacheBefore = QFileInfo::exists(QStringLiteral("/.cache"));
    Environment env;
    env.Set("HOME", home.path().toLocal8Bit());
    env.Set("XDG_CACHE_HOME", blocker.toLocal8Bit());
    env.Set("TMPDIR", temporary.path().toLocal8Bit());
    Open(Picture);
    SelectAllAndType(QStringLiteral("40"));
    Dialog->RadioButton2->setChecked(true);
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 60);
    env.Unset("HOME");
    env.Unset("XDG_CACHE_HOME");
    SelectAllAndType(QStringLiteral("20"));
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 80);

    for (const auto& [caption, text] : Errors()) ADD_FAILURE() << text.toStdString();
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(home.path()).entryList(all), QStringList{QStringLiteral("cache")});
    EXPECT_TRUE(QDir(temporary.path()).entryList(all).isEmpty());
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/.cache")), rootCacheBefore);
}

// Without memory for the "after" picture, each trial says so in the program's words, the typed
// degree stays and nothing of a failed trial can be saved; with memory again the next works. On a
// screen of few colours the "after" picture is decoded whole, 8 bits a pixel: 17 MB here, in one
// block from the system, which the limit refuses (what libjpeg and the compressor take may come
// from room malloc already holds).
TEST_F(JPEGOptiTest, ATrialWithoutMemoryIsReportedAndKeepsTheTypedDegree) {
#if !RASTO_ADDRESS_LIMITS
    GTEST_SKIP() << "the address sanitizer's reservations leave no room for a limit";
#else
    delete Dialog;
    Dialog = new TJPEGOptiFrm(Form.get(), TForm1::AppTitle(), DisplayFacts{8});
    const Bitmap large = PhotoLike(5000, 3500);
    Dialog->SetSource(&large);
    {
        // The dialog stays hidden meanwhile: painting starts threads of Qt's, which the limit
        // would stop.
        MemoryCap cap(16u << 20);
        ASSERT_TRUE(cap.Active());
        Dialog->SpinEdit1->SetText(QStringLiteral("30"));
        Dialog->RadioButton2->setChecked(true);
    }
    std::vector<std::string> texts;
    for (const auto& [caption, text] : Errors()) {
        EXPECT_EQ(caption, TForm1::AppTitle());
        texts.push_back(text.toStdString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>(2, "Obrazek jest zbyt duży.")));
    EXPECT_EQ(Dialog->SpinEdit1->text(), QStringLiteral("30"));
    EXPECT_TRUE(Dialog->TrialJpeg().empty());
    EXPECT_FALSE(Dialog->Image2->Shown());
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: N/A"));
    Dialogs.SaveNames.push_back(Cache.filePath(QStringLiteral("out.jpg")));
    Dialog->Button1Click();
    EXPECT_EQ(Errors().back().second, QString::fromUtf8(kSaveFailedText));
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath(QStringLiteral("out.jpg"))));

    Open(large);
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 70);
    EXPECT_EQ(ReadJpegMarkers(Dialog->TrialJpeg()).FrameMarker, 0xC2);
    EXPECT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: %1 B").arg(Dialog->TrialJpeg().size()));
#endif
}

TEST_F(JPEGOptiTest, ALargePictureIsShownAtItsOwnSizeAndBothBoxesScrollTogether) {
    const Bitmap large = PhotoLike(900, 600);
    Open(large);
    EXPECT_EQ(Dialog->Image1->size(), QSize(900, 600));
    EXPECT_EQ(Dialog->Image2->size(), QSize(900, 600));
    const auto markers = ReadJpegMarkers(Dialog->TrialJpeg());
    EXPECT_EQ(markers.Width, 900);
    EXPECT_EQ(markers.Height, 600);
    EXPECT_EQ(Dialog->BmpSize, 54u + 900u * 600u * 4u);

    QScrollArea* left = Dialog->ScrollBox1;
    QScrollArea* right = Dialog->ScrollBox2;
    const auto expectSamePlace = [&](int x, int y) {
        for (QScrollArea* box : {left, right}) {
            EXPECT_EQ(box->horizontalScrollBar()->value(), x) << box->objectName().toStdString();
            EXPECT_EQ(box->verticalScrollBar()->value(), y) << box->objectName().toStdString();
        }
        ExpectImageColours(left->viewport()->grab().toImage(), InView(large, left));
        ExpectImageColours(right->viewport()->grab().toImage(),
                           InView(Decoded(Dialog->TrialJpeg()), right));
    };
    left->horizontalScrollBar()->setValue(300);
    left->verticalScrollBar()->setValue(200);
    expectSamePlace(300, 200);
    right->horizontalScrollBar()->setValue(700);
    right->verticalScrollBar()->setValue(480);
    expectSamePlace(700, 480);
    // To the far corner, and a new trial keeps the place.
    right->horizontalScrollBar()->setValue(right->horizontalScrollBar()->maximum());
    left->verticalScrollBar()->setValue(left->verticalScrollBar()->maximum());
    const int endX = left->horizontalScrollBar()->maximum();
    const int endY = right->verticalScrollBar()->maximum();
    EXPECT_EQ(endX, 900 - left->viewport()->width());
    EXPECT_EQ(endY, 600 - right->viewport()->height());
    SelectAllAndType(QStringLiteral("60"));
    EXPECT_EQ(QualityOf(Dialog->TrialJpeg()), 40);
    expectSamePlace(endX, endY);
}

// The "after" box holds only a band of the JPEG around its view; wherever both boxes are scrolled
// to, within the band or past it, each shows the pixels the whole picture and the whole decoding
// have there.
class JPEGOptiScrollTest : public JPEGOptiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JPEGOptiScrollTest, EveryPlaceShowsTheWholeDecodingsPixels) {
    const Bitmap large = PhotoLike(2000, 1500);
    Dialog->RadioButton2->setChecked(GetParam());
    Open(large);
    const Bitmap whole = Decoded(Dialog->TrialJpeg());
    QScrollArea* left = Dialog->ScrollBox1;
    QScrollArea* right = Dialog->ScrollBox2;
    const int endX = right->horizontalScrollBar()->maximum();
    const int endY = right->verticalScrollBar()->maximum();
    ASSERT_EQ(endX, 2000 - right->viewport()->width());
    ASSERT_EQ(endY, 1500 - right->viewport()->height());
    const struct {
        const char* Name;
        int X, Y;
    } places[] = {{"top left", 0, 0},
                  {"a step within the band", 3, 40},
                  {"just past the band", 3, 300},
                  {"the middle", 1000, 700},
                  {"the right edge", endX, 700},
                  {"bottom right", endX, endY},
                  {"a step back", endX - 1, endY - 1},
                  {"bottom left", 0, endY},
                  {"top left again", 0, 0}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.Name);
        // Each bar from the box that did not move it last, as a user may drag either.
        QScrollArea* mover = place.X % 2 ? left : right;
        mover->horizontalScrollBar()->setValue(place.X);
        (mover == left ? right : left)->verticalScrollBar()->setValue(place.Y);
        for (QScrollArea* box : {left, right}) {
            EXPECT_EQ(box->horizontalScrollBar()->value(), place.X);
            EXPECT_EQ(box->verticalScrollBar()->value(), place.Y);
        }
        ExpectImageColours(left->viewport()->grab().toImage(), InView(large, left));
        ExpectImageColours(right->viewport()->grab().toImage(), InView(whole, right));
    }
    EXPECT_TRUE(Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Encodings, JPEGOptiScrollTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Progressive" : "Baseline");
                         });

// A band that finds no memory while the box paints is reported once the painting is over; the box
// shows nothing more of the trial, whose file can still be saved, and the next trial shows again.
TEST_F(JPEGOptiTest, ABandWithoutMemoryIsReportedAfterThePaintAndTheTrialStaysSaveable) {
#if !RASTO_ADDRESS_LIMITS
    GTEST_SKIP() << "the address sanitizer's reservations leave no room for a limit";
#else
    const Bitmap large = PhotoLike(3000, 2000);
    Open(large);
    const std::vector<std::uint8_t> trial = Dialog->TrialJpeg();
    // Drawn whole, the box asks for a band of all of the picture: 18 MB, in one block from the
    // system, which the limit refuses.
    QImage target(10, 10, QImage::Format_RGB32);
    {
        MemoryCap cap(12u << 20);
        ASSERT_TRUE(cap.Active());
        Dialog->Image2->render(&target, QPoint(), QRegion(Dialog->Image2->rect()));
        EXPECT_TRUE(Errors().empty()) << "no report while the box paints";
    }
    QApplication::processEvents();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], (std::pair{TForm1::AppTitle(), QString::fromUtf8(kTooLargeText)}));
    EXPECT_FALSE(Dialog->Image2->Shown());
    EXPECT_EQ(Dialog->TrialJpeg(), trial);
    EXPECT_EQ(Dialog->Panel3->text(), QStringLiteral("Size: %1 B").arg(trial.size()));

    SelectAllAndType(QStringLiteral("20"));
    EXPECT_TRUE(Dialog->Image2->Shown());
    ExpectImageColours(Dialog->ScrollBox2->viewport()->grab().toImage(),
                       InView(Decoded(Dialog->TrialJpeg()), Dialog->ScrollBox2));
    const QString target2 = Cache.filePath(QStringLiteral("out.jpg"));
    Dialogs.SaveNames.push_back(target2);
    Dialog->Button1Click();
    EXPECT_EQ(FileBytes(target2), Dialog->TrialJpeg());
    EXPECT_EQ(Errors().size(), 1u);
#endif
}

struct FormatCase {
    const char* Name;
    PixelFormat Format;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.Name;
}

class JPEGOptiFormatTest : public JPEGOptiTest, public ::testing::WithParamInterface<FormatCase> {};

// The "before" box draws the picture's own colours whatever its format, the palette ones included.
TEST_P(JPEGOptiFormatTest, TheBeforeBoxShowsThePicturesColours) {
    Bitmap picture = PhotoLike(150, 90);
    picture.SetPixelFormat(GetParam().Format);
    Open(picture);
    ExpectImageColours(Shown(Dialog->Image1), picture);
    EXPECT_EQ(Dialog->BmpSize, picture.SaveToStream().size());
}

INSTANTIATE_TEST_SUITE_P(Formats, JPEGOptiFormatTest,
                         ::testing::Values(FormatCase{"Device", PixelFormat::Device},
                                           FormatCase{"Bit24", PixelFormat::Bit24},
                                           FormatCase{"Bit16", PixelFormat::Bit16},
                                           FormatCase{"Bit8", PixelFormat::Bit8},
                                           FormatCase{"Bit4", PixelFormat::Bit4},
                                           FormatCase{"Bit1", PixelFormat::Bit1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each help text is one paragraph that wraps where a reader expects: a line ends only where its
// next word would not fit, and all of it is in view.
TEST_F(JPEGOptiTest, TheHelpTextsWrapAsOneParagraph) {
    Open(Picture);
    const std::pair<QTextEdit*, const char*> notes[] = {
        {Dialog->RichEdit1, "Wybierz stopień kompresji, im jest on niższy tym obrazek ma lepszą "
                            "jakość lecz więcej zajmuje miejsca na dysku."},
        {Dialog->RichEdit2, "Pliki JPEG moga być odkodowywane w dwóch formatach: standardowym "
                            "i progresywnym."}};
    for (int page = 0; page < 2; ++page) {
        Dialog->PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const auto& [note, text] = notes[page];
        const std::string name = note->objectName().toStdString();
        EXPECT_EQ(note->toPlainText().toStdString(), text);
        QTextDocument* document = note->document();
        EXPECT_EQ(document->blockCount(), 1) << name;
        // The lines as they stand, one after another, whichever paragraph holds them.
        std::vector<std::pair<QString, qreal>> lines; // text, room left at its end
        for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                lines.emplace_back(block.text().mid(line.textStart(), line.textLength()),
                                   line.width() - line.naturalTextWidth());
            }
        const QFontMetricsF metrics(document->defaultFont());
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const QString nextWord =
                lines[i + 1].first.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            EXPECT_GT(metrics.horizontalAdvance(QLatin1Char(' ') + nextWord), lines[i].second)
                << name << ": \"" << nextWord.toStdString() << "\" would fit after \""
                << lines[i].first.toStdString() << "\"";
        }
        EXPECT_LE(document->documentLayout()->documentSize().height(), note->viewport()->height())
            << name;
    }
}

// A timer with interval 0 fires whenever the event loop gets a turn. It starts only after Open, so
// a tick can be counted only if RunTrial itself lets events through.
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
