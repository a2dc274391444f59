// Copy, Cut and Paste within the program (the offscreen clipboard), the window commands and help.
#include "ShellFixture.h"

#include "document/Files.h"
#include "effects/EffectCommands.h"
#include "support/HostileInputs.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <set>

using namespace rasto;

namespace {

// A picture whose every pixel differs from its neighbours, converted to `format`.
Bitmap Stripes(int w, int h, PixelFormat format) {
    // Built in the device format first, so the conversion decides which colours survive in the
    // smaller formats. Pixel (1, 1) starts as RGB(60, 41, 29) and (2, 1) as RGB(113, 41, 58).
    // Callers compare with the converted result, not with this formula.
    Bitmap b(w, h, PixelFormat::Device);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, RGB((x * 53 + y * 7) % 256, (y * 41) % 256, (x * y * 29) % 256));
    b.SetPixelFormat(format);
    return b;
}

QImage ClipboardImage() {
    return QApplication::clipboard()->image();
}

// Same size and colour everywhere, whatever the two formats.
void ExpectSameColours(const Bitmap& a, const Bitmap& b) {
    // The sizes are asserted first so that the loop never reads outside `b`. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << "at " << x << ", " << y;
}

// One parameter of the copy and paste test. `name` becomes the end of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct FormatCase {
    const char* name;
    PixelFormat format;
};

const FormatCase kFormats[] = {
    {"device", PixelFormat::Device}, {"bits32", PixelFormat::Bit32}, {"bits24", PixelFormat::Bit24},
    {"bits16", PixelFormat::Bit16},  {"bits15", PixelFormat::Bit15}, {"bits8", PixelFormat::Bit8},
    {"bits4", PixelFormat::Bit4},    {"bits1", PixelFormat::Bit1},
};

} // namespace

class ClipboardTest : public ShellTest {
protected:
    // The clipboard belongs to the application, not to one form, so it is emptied here; otherwise
    // a picture copied by an earlier test could be pasted by the next.
    void SetUp() override {
        ShellTest::SetUp();
        QApplication::clipboard()->clear();
    }
    // Calls the button's handler directly, so it works whether or not the button is enabled. Tests
    // that care about the enabled state run Timer1Timer and look at the button themselves.
    void Paste() { Form->ToolButton21Click(); }
    bool UndoEnabled() const { return Button("ToolButton20")->isEnabled(); }
};

// Joins the clipboard fixture with a FormatCase parameter, so the one test below runs once for
// each entry of kFormats.
class CopyPasteFormats : public ClipboardTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CopyPasteFormats, CopyThenPasteMakesAModifiedDeviceCopy) {
    // The source is already in the format under test, so any colours lost by Stripes' conversion
    // are lost before the copy. The copy and the paste themselves must then lose nothing, even
    // with one bit per pixel.
    const Bitmap source = Stripes(13, 7, GetParam().format);
    TChild* original = WithPicture(source);
    Form->ToolButton19Click(Active());

    // Copy changes nothing in the document.
    EXPECT_TRUE(SamePicture(original->Picture(), source));
    EXPECT_FALSE(original->Modified);
    EXPECT_FALSE(UndoEnabled());
    EXPECT_TRUE(SamePicture(Form->ClipBitmap(), source));
    ExpectImageColours(ClipboardImage(), source);

    // The checks above come before this line because pasting opens a second document and makes it
    // the active one; Active() would no longer be the copied document.
    Paste();
    ASSERT_EQ(Form->DocumentCount(), 2);
    TChild* pasted = Form->ActiveChild();
    ASSERT_NE(pasted, original);
    EXPECT_EQ(pasted->windowTitle(), QStringLiteral("Nowy_2"));
    EXPECT_EQ(pasted->Picture().Format(), PixelFormat::Device);
    EXPECT_EQ(pasted->WymX, 13);
    EXPECT_EQ(pasted->WymY, 7);
    EXPECT_TRUE(pasted->Modified);
    EXPECT_EQ(pasted->ImageSize(), QSize(13, 7));
    // Only size and colours are compared: the pasted picture is in the device format whatever the
    // source's format was.
    ExpectSameColours(pasted->Picture(), source);
    // The document commands are on, as after New.
    EXPECT_TRUE(Button("ToolButton17")->isEnabled());
    EXPECT_TRUE(Menu("Okno1")->menuAction()->isVisible());
}

// The empty first argument leaves the suite without a prefix, so the tests are told apart by the
// format's name alone, such as "bits8".
INSTANTIATE_TEST_SUITE_P(, CopyPasteFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, CopyOfAZoomedDocumentIsAtTrueSize) {
    const Bitmap source = Stripes(9, 5, PixelFormat::Device);
    TChild* d = WithPicture(source);
    // The zoom is text with a decimal comma. At 4,0 the 9 by 5 picture is shown as 36 by 20, so a
    // copy taken from the shown image instead of the picture would have the wrong size.
    d->Edit1 = QStringLiteral("4,0");
    d->SizeImageToZoom();
    ASSERT_EQ(d->ImageSize(), QSize(36, 20));
    Form->ToolButton19Click(Active());
    ExpectImageColours(ClipboardImage(), source);
    Paste();
    // The zoom belongs to the copied document and does not travel with the picture: the pasted one
    // starts at 1,0.
    EXPECT_EQ(Form->ActiveChild()->ImageSize(), QSize(9, 5));
    EXPECT_EQ(Form->ActiveChild()->Edit1, QStringLiteral("1,0"));
}

TEST_F(ClipboardTest, CutOnAPalettePictureFillsWithTheEntryNearestToWhite) {
    // A palette without pure white: entry 7 is the nearest to it.
    Palette palette(256, RGB(0, 0, 0));
    // The ramp stays dark, ending at RGB(127, 85, 63), so only the two entries set below come near
    // white. Entry 7 misses it by 15, 20 and 5, entry 9 by 0, 55 and 0. Entry 7 is nearer both by
    // the sum (40 against 55) and by the squares (650 against 3025), although entry 9 has two full
    // channels.
    for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = RGB(i / 2, i / 3, i / 4);
    palette[7] = RGB(240, 235, 250);
    palette[9] = RGB(255, 200, 255);
    Bitmap source(6, 4, PixelFormat::Bit8);
    source.SetPalette(palette);
    // The raw values are x * 40 + y, from 0 to 203, all different and none equal to 7. A pixel
    // that the cut leaves alone therefore shows up in the check for 7 below.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            source.SetRawPixel(x, y, static_cast<std::uint32_t>(x * 40 + y));
    TChild* d = WithPicture(source);
    d->Edit1 = QStringLiteral("2,0");
    d->SizeImageToZoom();

    Form->ToolButton47Click(Active());
    const Bitmap& cut = d->Picture();
    EXPECT_EQ(cut.Format(), PixelFormat::Bit8);
    // The fill must pick an existing entry; adding white to the palette or changing an entry would
    // fail here.
    EXPECT_EQ(cut.GetPalette(), palette);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(cut.RawPixel(x, y), 7u) << x << ", " << y;
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(d->WymX, 6);
    EXPECT_EQ(d->WymY, 4);
    EXPECT_EQ(d->Edit1, QStringLiteral("2,0"));
    // The clipboard has the picture as it was, and no undo step was taken.
    ExpectImageColours(ClipboardImage(), source);
    EXPECT_TRUE(SamePicture(Form->ClipBitmap(), source));
    EXPECT_FALSE(UndoEnabled());
    // What is shown is the cut picture.
    const QRgb shown = d->Image->grab().toImage().pixel(3, 3);
    // Grabbing the widget checks what is painted, not only the stored picture. At zoom 2 the 6 by
    // 4 picture covers 12 by 8 points, so (3, 3) falls within picture pixel (1, 1).
    EXPECT_EQ(RGB(qRed(shown), qGreen(shown), qBlue(shown)), RGB(240, 235, 250));
}

TEST_F(ClipboardTest, UndoAfterCutGoesBackToTheLastCommandBeforeIt) {
    const Bitmap source = Stripes(5, 5, PixelFormat::Bit24);
    TChild* d = WithPicture(source);
    // Negative, with its undo snapshot.
    Form->RunEffect(Active(), *FindEffectByButton("ToolButton28"));
    // A copy, not a reference: the cut on the next line overwrites the document's picture, and the
    // negative is still needed to check the clipboard.
    const Bitmap negative = d->Picture();
    Form->ToolButton47Click(Active());
    ExpectImageColours(ClipboardImage(), negative);
    Form->ToolButton20Click(Active());
    // The effect's snapshot is the latest one, since the cut takes none. One undo therefore goes
    // past both the cut and the negative, straight to the source.
    EXPECT_TRUE(SamePicture(d->Picture(), source));
}

TEST_F(ClipboardTest, PasteKeepsTheClipboardSoPastingTwiceMakesTwoDocuments) {
    // A single pixel is the smallest picture there is, so this also covers the lower end of the
    // sizes that can be pasted.
    QImage one(1, 1, QImage::Format_RGB32);
    one.setPixel(0, 0, qRgb(12, 34, 56));
    QApplication::clipboard()->setImage(one);
    Paste();
    Paste();
    ASSERT_EQ(Form->DocumentCount(), 2);
    const QList<TChild*> docs = Form->Documents();
    EXPECT_EQ(docs[0]->windowTitle(), QStringLiteral("Nowy_1"));
    EXPECT_EQ(docs[1]->windowTitle(), QStringLiteral("Nowy_2"));
    for (TChild* d : docs) {
        EXPECT_EQ(d->Picture().Width(), 1);
        EXPECT_EQ(d->Picture().Height(), 1);
        EXPECT_EQ(d->Picture().Pixel(0, 0), RGB(12, 34, 56));
    }
    // The clipboard is read once more after both pastes, so a paste that emptied or replaced its
    // content would be noticed.
    EXPECT_EQ(ClipboardImage().pixel(0, 0), qRgb(12, 34, 56));
}

TEST_F(ClipboardTest, PastedImagesOfOtherKindsAreDrawnOverWhite) {
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50), qRgb(0, 255, 0)});
    // The indexes run 2, 1, 0, so the expected colours are the colour table read backwards. A
    // paste that ignored the indexes and took the table in order would fail.
    for (int x = 0; x < 3; ++x) indexed.setPixel(x, 0, static_cast<uint>(2 - x));
    QImage alpha(3, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(255, 0, 0, 0));   // fully transparent: the white beneath
    alpha.setPixel(1, 0, qRgba(0, 0, 255, 255)); // opaque
    alpha.setPixel(2, 0, qRgba(0, 0, 0, 128));   // half: grey
    QImage rgb16(3, 1, QImage::Format_RGB16);
    // Yellow has only empty and full channels, which five or six bits hold exactly, so this case
    // needs no tolerance.
    rgb16.fill(QColor(255, 255, 0));
    struct Case {
        QImage image;
        std::array<TColor, 3> expected;
        // The largest difference allowed in a channel. Black at alpha 128 over white gives 255 -
        // 128 = 127, and blending may round that by one; the other two images must match exactly.
        int tolerance;
    } const cases[] = {
        {indexed, {RGB(0, 255, 0), RGB(200, 100, 50), RGB(1, 2, 3)}, 0},
        {alpha, {RGB(255, 255, 255), RGB(0, 0, 255), RGB(127, 127, 127)}, 1},
        {rgb16, {RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 255, 0)}, 0},
    };
    for (const Case& c : cases) {
        QApplication::clipboard()->setImage(c.image);
        Paste();
        TChild* d = Form->ActiveChild();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->Picture().Format(), PixelFormat::Device);
        for (int x = 0; x < 3; ++x) {
            const TColor got = d->Picture().Pixel(x, 0);
            const TColor want = c.expected[static_cast<std::size_t>(x)];
            EXPECT_NEAR(GetRValue(got), GetRValue(want), c.tolerance) << x;
            EXPECT_NEAR(GetGValue(got), GetGValue(want), c.tolerance) << x;
            EXPECT_NEAR(GetBValue(got), GetBValue(want), c.tolerance) << x;
        }
    }
    EXPECT_EQ(Form->DocumentCount(), 3);
}

TEST_F(ClipboardTest, NothingIsPastedWithoutAPictureOfSomeSize) {
    QApplication::clipboard()->setText(QStringLiteral("no picture"));
    Paste();
    // The clipboard takes ownership in setMimeData, so the object is made with new and not deleted
    // here. It offers image data, but the image is null and has no size.
    auto* empty = new QMimeData;
    empty->setImageData(QImage());
    QApplication::clipboard()->setMimeData(empty);
    Paste();
    EXPECT_EQ(Form->DocumentCount(), 0);
    // A clipboard without a picture is an ordinary state: pasting does nothing and reports
    // nothing, unlike the damaged pictures further down.
    EXPECT_TRUE(Dialogs.Errors.empty());
    EXPECT_FALSE(Button("ToolButton17")->isEnabled());
}

TEST_F(ClipboardTest, APictureBeyondTheLimitsIsReportedAndMakesNoWindow) {
    // An open document beforehand lets the end of the test show that neither the number of windows
    // nor the active one has changed.
    TChild* d = New(4, 4);
    // One pixel past the side limit but a single row high, so the picture takes little memory and
    // only its width can be the reason for the refusal.
    QImage wide(kMaxImageSide + 1, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QApplication::clipboard()->setImage(wide);
    Paste();
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Obrazek jest zbyt duży."));
    EXPECT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(Form->ActiveChild(), d);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a type another program offers, alone on the clipboard.
void Offer(const char* type, const Bytes& bytes) {
    // QByteArray copies the bytes, so the caller's vector may go away while the clipboard still
    // offers them. The clipboard owns the QMimeData from setMimeData on.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(type), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
}

// Takes the vector by value, so the caller's bytes stay whole and one encoded file can serve
// several damaged cases. `at` must lie inside the vector, as the index is not checked.
Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Shortens a file to its first `size` bytes; it has nothing to do with the Cut command. A larger
// `size` would pad with zeros instead.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

} // namespace

// Each type another program offers goes through the program's own decoder into a device picture:
// the one an open of the same bytes makes (a BMP's colours in the device format).
TEST_F(ClipboardTest, OtherProgramsTypesPasteAsTheirFilesOpen) {
    const Bitmap source = Stripes(9, 6, PixelFormat::Bit24);
    // The GIF case starts from this eight-bit picture because GIF stores palette indexes; it also
    // serves as the BMP with a palette.
    const Bitmap palette = Stripes(9, 6, PixelFormat::Bit8);
    const struct {
        const char* Name;
        const char* Type;
        FileKind Kind;
        Bytes File;
    } cases[] = {
        {"png", "image/png", FileKind::Png, EncodePicture(FileKind::Png, source)},
        {"bmp24", "image/bmp", FileKind::Bmp, EncodePicture(FileKind::Bmp, source)},
        {"bmp8", "image/bmp", FileKind::Bmp, EncodePicture(FileKind::Bmp, palette)},
        {"bmp32", "image/bmp", FileKind::Bmp,
         EncodePicture(FileKind::Bmp, Stripes(9, 6, PixelFormat::Bit32))},
        {"jpeg", "image/jpeg", FileKind::Jpeg, EncodePicture(FileKind::Jpeg, source)},
        {"gif", "image/gif", FileKind::Gif, EncodePicture(FileKind::Gif, palette)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Offer(c.Type, c.File);
        Form->Timer1Timer(); // Paste follows the clipboard
        EXPECT_TRUE(Button("ToolButton21")->isEnabled());
        const int before = Form->DocumentCount();
        Paste();
        ASSERT_EQ(Form->DocumentCount(), before + 1);
        const Bitmap& pasted = Form->ActiveChild()->Picture();
        EXPECT_EQ(pasted.Format(), PixelFormat::Device);
        // The comparison is with the program's own decoding of the same bytes, not with `source`,
        // because JPEG changes colours when it encodes.
        ExpectSameColours(pasted, DecodePicture(c.Kind, c.File));
        EXPECT_TRUE(Form->ActiveChild()->Modified);
    }
    EXPECT_TRUE(Dialogs.Errors.empty());
}

// A picture past the limits says so; bytes that claim to be a picture and are none say that they
// cannot be pasted. Neither makes a window, and the documents stay as they were.
TEST_F(ClipboardTest, ItemsThatMakeNoPictureAreReported) {
    const QString tooLarge = QStringLiteral("Obrazek jest zbyt duży.");
    const QString unreadable = QStringLiteral("Nie można wkleić obrazka.");
    const Bytes png = EncodePicture(FileKind::Png, Stripes(5, 4, PixelFormat::Device));
    const Bytes bmp = EncodePicture(FileKind::Bmp, Stripes(5, 4, PixelFormat::Bit24));
    const std::string words = "no picture at all, only words";
    const Bytes text(words.begin(), words.end());
    // The damage hits chosen fields. PNG byte 40 ends the type of the chunk after the 8-byte
    // signature and 25-byte header chunk; 20 bytes stop between width and height. BMP byte 14
    // starts the header size, and bytes 18 and 19 are the low half of the width, 5 here. Its rows
    // take 16 bytes with padding, so losing 30 of 64 cuts into the third. At 16385 by 16384, four
    // bytes a pixel come to just over 2^30.
    const struct {
        const char* Name;
        const char* Type;
        Bytes Item;
        QString Text;
    } cases[] = {
        {"PngPastTheSideLimit", "image/png", test::ZeroPng(100000, 1, 2), tooLarge},
        {"BmpPastTheLimitsAsADevicePicture", "image/bmp", test::RleBmp(16385, 16384), tooLarge},
        {"JpegPastTheLimits", "image/jpeg", test::ArithmeticJpeg(16385, 16384), tooLarge},
        {"PngWithADamagedChunk", "image/png", WithByte(png, 40, png[40] ^ 0x55), unreadable},
        {"PngCutInItsHeader", "image/png", Cut(png, 20), unreadable},
        {"PngOfWords", "image/png", text, unreadable},
        {"BmpWithAnAbsurdHeaderSize", "image/bmp", WithByte(bmp, 14, 41), unreadable},
        {"BmpOfNoWidth", "image/bmp", WithByte(WithByte(bmp, 18, 0), 19, 0), unreadable},
        {"BmpCutInItsRows", "image/bmp", Cut(bmp, bmp.size() - 30), unreadable},
        {"JpegOfWords", "image/jpeg", text, unreadable},
        {"GifOfWords", "image/gif", text, unreadable},
    };
    TChild* d = New(4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied for each case, so the count of exactly one below belongs to this item alone.
        // That count is an ASSERT because the next line reads Errors[0].
        Dialogs.Errors.clear();
        Offer(c.Type, c.Item);
        Paste();
        ASSERT_EQ(Dialogs.Errors.size(), 1u);
        EXPECT_EQ(Dialogs.Errors[0].second, c.Text);
        EXPECT_EQ(Form->DocumentCount(), 1);
        EXPECT_EQ(Form->ActiveChild(), d);
    }
}

TEST_F(ClipboardTest, CopyAndCutWithNoDocumentLeaveTheClipboardAlone) {
    // Text marks the clipboard: it would be gone if either command had put something there, even
    // an empty picture.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    Trigger("Kopiuj1");
    Trigger("Wytnij1");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasImage());
    // A copy also fills the form's own ClipBitmap, so that must have stayed empty as well.
    EXPECT_TRUE(Form->ClipBitmap().Empty());
}

TEST_F(ClipboardTest, ShortcutsReachTheCommands) {
    // Qt delivers shortcuts only to the active window, so the test waits for activation before it
    // sends keys.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    const Bitmap source = Stripes(4, 3, PixelFormat::Device);
    TChild* d = WithPicture(source);
    Form->Timer1Timer(); // Copy and Cut follow the open document
    QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier);
    ExpectImageColours(ClipboardImage(), source);
    Form->Timer1Timer(); // and Paste the clipboard
    QTest::keyClick(Form.get(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Form->DocumentCount(), 2);
    // The paste made the new document active. Without this line Ctrl+X would cut that one and
    // leave `d` as it was.
    ClientArea->setActiveSubWindow(d);
    QTest::keyClick(Form.get(), Qt::Key_X, Qt::ControlModifier);
    // Pixel (1, 1) was RGB(60, 41, 29) in the source, so white here can only come from the cut.
    EXPECT_EQ(d->Picture().Pixel(1, 1), clWhite);
}

// ---- window commands ------------------------------------------------------------------------

class WindowCommandsTest : public ShellTest {
protected:
    // The viewport is the parent of the document windows, so their geometry is in its coordinates
    // and this size is their full room.
    QSize Area() const { return ClientArea->viewport()->size(); }
};

TEST_F(WindowCommandsTest, WithOneDocumentEachActsOnThatWindowOnly) {
    TChild* d = New(20, 10);
    // A place and size that none of the commands would choose, so a window left alone can be told
    // from one that was moved.
    d->setGeometry(30, 40, 200, 150);
    Form->Uporzdkuj1Click(); // no minimised window: nothing moves
    EXPECT_EQ(d->geometry(), QRect(30, 40, 200, 150));
    Form->Ssiadujco1Click();
    EXPECT_EQ(d->geometry(), QRect(QPoint(0, 0), Area()));
    Form->Kaskada1Click();
    EXPECT_EQ(d->pos(), QPoint(0, 0));
    EXPECT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(Form->ActiveChild(), d);
}

TEST_F(WindowCommandsTest, TilingStacksTheOpenWindowsAndLeavesMinimisedOnesAlone) {
    TChild* a = New(10, 10);
    TChild* b = New(10, 10);
    TChild* c = New(10, 10);
    TChild* m = New(10, 10);
    m->showMinimized();
    // Taken after minimising and before tiling, to show afterwards that the icon was not touched.
    const QRect iconPlace = m->geometry();
    Form->Ssiadujco1Click();
    const QSize area = Area();
    // The running sum of heights is where the next window must begin. It demands that the windows
    // touch without gap or overlap, in the order they were made, yet allows their heights to
    // differ by a rounding pixel.
    int top = 0;
    for (TChild* w : {a, b, c}) {
        EXPECT_EQ(w->x(), 0);
        EXPECT_EQ(w->y(), top);
        EXPECT_EQ(w->width(), area.width());
        top += w->height();
    }
    EXPECT_EQ(top, area.height() - m->height()); // the icon keeps its row
    EXPECT_TRUE(m->isMinimized());
    EXPECT_EQ(m->geometry(), iconPlace);
}

// Cascading gives every window the same useful size, at least half the client area each way,
// their captions stepping down one below the other (back at the top when the steps run out), the
// active window in front.
TEST_F(WindowCommandsTest, CascadeGivesEveryWindowTheSameUsefulSizeAndStepsTheCaptionsDown) {
    // Two windows are the fewest that have a step between them, which windows[1] below relies on;
    // the larger counts give the steps a chance to run out and start again at the top.
    for (int count : {2, 5, 12}) {
        SCOPED_TRACE(count);
        for (int i = 0; i < count; ++i) New(10, 10);
        TChild* active = Form->ActiveChild();
        Form->Kaskada1Click();
        QApplication::processEvents();
        const QSize area = Area();
        // Stacking order runs from the bottom window to the top one, so the last in the list is
        // the one in front and neighbours in the list overlap directly.
        const QList<QMdiSubWindow*> windows = ClientArea->subWindowList(QMdiArea::StackingOrder);
        ASSERT_EQ(windows.size(), count);
        EXPECT_EQ(windows.back(), active);
        EXPECT_EQ(Form->ActiveChild(), active);
        // The document's widget lies below the window's caption, so its y is the height that must
        // stay visible.
        const int caption = windows.front()->widget()->y();
        const int step = windows[1]->y() - windows[0]->y();
        EXPECT_GE(step, caption) << "a caption is covered by the next window";
        EXPECT_EQ(windows[0]->pos(), QPoint(0, 0));
        std::set<int> rows;
        for (int i = 0; i < count; ++i) {
            QMdiSubWindow* w = windows[i];
            EXPECT_EQ(w->size(), windows.front()->size()) << i;
            EXPECT_GE(w->width(), area.width() / 2) << i;
            EXPECT_GE(w->height(), area.height() / 2) << i;
            EXPECT_LE(w->geometry().right(), area.width() - 1) << i;
            EXPECT_LE(w->geometry().bottom(), area.height() - 1) << i;
            EXPECT_EQ(w->x(), w->y()) << i;
            if (i > 0) {
                EXPECT_TRUE(w->y() == windows[i - 1]->y() + step || w->y() == 0)
                    << i << " at " << w->y();
            }
            rows.insert(w->y());
        }
        // At least three different rows, or two when there are only two windows. This rejects a
        // cascade that satisfies the check above by returning to the top at once.
        EXPECT_GE(rows.size(), std::min<std::size_t>(count, 3));
        // The windows must be gone before the next round, as the list's size is compared with
        // `count`: left open, the first two would make the second round find 7 instead of 5.
        for (TChild* c : Form->Documents()) {
            c->Modified = false;
            c->close();
        }
        Settle();
    }
}

TEST_F(WindowCommandsTest, ArrangingPutsTheMinimisedWindowsAlongTheBottom) {
    TChild* open = New(10, 10);
    open->setGeometry(50, 60, 300, 200);
    TChild* m1 = New(10, 10);
    TChild* m2 = New(10, 10);
    m1->showMinimized();
    m2->showMinimized();
    // Both minimised windows are moved away from the bottom first, so the arranging has something
    // to do.
    m1->move(300, 10);
    m2->move(120, 90);
    Form->Uporzdkuj1Click();
    const int bottom = Area().height();
    // QRect's bottom() is top + height - 1, hence the 1 added before comparing with the area's
    // height.
    EXPECT_EQ(m1->geometry().bottom() + 1, bottom);
    EXPECT_EQ(m2->geometry().bottom() + 1, bottom);
    // Which of the two comes first is left open. One must stand at the left edge and the other
    // directly beside it, one window width further on.
    EXPECT_EQ(std::min(m1->x(), m2->x()), 0);
    EXPECT_EQ(std::max(m1->x(), m2->x()), m1->width());
    EXPECT_EQ(open->geometry(), QRect(50, 60, 300, 200));
}

// ---- help -----------------------------------------------------------------------------------

// Takes the file addresses handed to the desktop instead of opening them.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler, so it must remain a
    // slot called Open that takes one QUrl; a rename would not be caught by the compiler.
    void Open(const QUrl& url) { Urls.append(url); }
};

class HelpTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        // The current folder and the URL handler hold for the whole process. The old folder is
        // remembered before the change so that TearDown can put it back.
        Previous = QDir::currentPath();
        QDir::setCurrent(Folder.path());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &Catcher, "Open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Runs before the members are destroyed, so the process has left the temporary folder by
        // the time QTemporaryDir removes it; some systems refuse to delete a current folder.
        QDir::setCurrent(Previous);
        ShellTest::TearDown();
    }
    // Asks for help in both ways, by key and by button, so a caller expects two results. If the
    // window does not become active, the ASSERT leaves only this helper, and neither way is tried.
    void PressF1AndTheButton() {
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QTest::keyClick(Form.get(), Qt::Key_F1);
        Button("ToolButton49")->click();
    }

    QTemporaryDir Folder;
    QString Previous;
    UrlCatcher Catcher;
};

TEST_F(HelpTest, TheHelpFileOfTheCurrentFolderGoesToTheDesktop) {
    QFile help(Folder.filePath(QStringLiteral("RastoHelp.hlp")));
    // Opening for writing creates the file. It stays empty, since only its address is handed on
    // and its content is never read.
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    PressF1AndTheButton();
    const QUrl expected = QUrl::fromLocalFile(QFileInfo(help).absoluteFilePath());
    // Two equal addresses, one from F1 and one from the button. They are absolute, although the
    // file is looked for in the current folder.
    EXPECT_EQ(Catcher.Urls, (QList<QUrl>{expected, expected}));
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(HelpTest, AMissingHelpFileShowsNothing) {
    PressF1AndTheButton();
    // The temporary folder is empty here, so neither way may hand an address to the desktop, and
    // the missing file is not reported as an error either.
    EXPECT_TRUE(Catcher.Urls.isEmpty());
    EXPECT_TRUE(Dialogs.Errors.empty());
}

#include "ClipboardTest.moc"
