// Document windows: layout rule, picture display, close prompts, New image end to end.
#include "ShellFixture.h"

#include "app/NewU.h"
#include "document/Files.h"
#include "document/NewImage.h"
#include "raster/Numeric.h"
#include "raster/Palettes.h"
#include "ui/SpinEdit.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <tuple>

using namespace rasto;

namespace {

// Gives the scroll box exactly this outer size by sizing its window.
void SizeScrollBox(TChild* c, int w, int h) {
    // The difference between window and scroll box is the frame and whatever surrounds the box,
    // and is taken to stay the same on resizing. A 420 by 450 window around a 400 by 400 box gives
    // 20 by 50, so a 300 by 300 box asks for a 320 by 350 window. The events are processed so that
    // the new layout is in force on return.
    const QSize extra = c->size() - c->ScrollBox1->size();
    c->resize(w + extra.width(), h + extra.height());
    QApplication::processEvents();
}

} // namespace

// ---- layout rule ------------------------------------------------------------------------------

struct LayoutCase {
    // Boxes and pictures are square, so one number serves for both directions. The zoom is text
    // with a decimal comma, the way the window holds it.
    const char* Name;
    int Box;     // scroll box width and height
    int Picture; // picture width and height
    const char* Zoom;
    int Left; // expected left and top of BgBitmap
    bool Scrolls;
};

// The expected place is half the box minus half the picture, and 0 once the picture is larger. 300
// and 100 give 150 - 50 = 100; 301 and 101 give the same, as both halves are cut down to whole
// pixels. A picture of 100 at zoom 8 is 800 wide, so it starts at the corner and scrolls.
const LayoutCase kLayouts[] = {
    {"Centred", 300, 100, "1,0", 100, false},
    {"Zoomed_to_the_corner", 300, 100, "8,0", 0, true},
    {"Odd_sizes", 301, 101, "1,0", 100, false},
    {"Larger_than_the_box", 300, 400, "1,0", 0, true},
};

class LayoutTest : public ShellTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PictureIsCentredOrAtTheCorner) {
    const LayoutCase& c = GetParam();
    TChild* d = New(c.Picture, c.Picture);
    SizeScrollBox(d, c.Box, c.Box);
    // Stops here if the window could not take the size, since the expected positions hold for
    // exactly this box.
    ASSERT_EQ(d->ScrollBox1->size(), QSize(c.Box, c.Box));
    // Setting the text does not resize anything in itself here: SizeImageToZoom() applies the zoom
    // to the size, and FormResize() then places the result. The order matters because the centred
    // position depends on the new size.
    d->Edit1 = QString::fromLatin1(c.Zoom);
    d->SizeImageToZoom();
    d->FormResize();
    QApplication::processEvents();
    EXPECT_EQ(d->BgBitmap->pos(), QPoint(c.Left, c.Left));
    EXPECT_EQ(d->BgBitmap->size(), d->ImageSize());
    // BgBitmap is what moves within the scroll box; the image stays at the origin of it.
    EXPECT_EQ(d->Image->pos(), QPoint(0, 0));
    // A scroll bar has a maximum above 0 just when the contents are wider than what the box can
    // show.
    EXPECT_EQ(d->ScrollBox1->horizontalScrollBar()->maximum() > 0, c.Scrolls);
}

// The case names become part of the test names, where googletest accepts letters, digits and
// underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(Examples, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShellTest, NewDocumentHoldsItsDataAndTakesItsOwnSize) {
    // Type 4 is the 24-bit entry of the New dialog, as the format check below confirms.
    TChild* d = New(30, 20, 4, clRed);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowy_1"));
    EXPECT_EQ(d->WymX, 30);
    EXPECT_EQ(d->WymY, 20);
    EXPECT_EQ(d->Edit1, QStringLiteral("1,0"));
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(d->ImageAutoSize());
    EXPECT_EQ(d->ImageSize(), QSize(30, 20));
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Bit24);
    // The last pixel of the last row: the fill reaches the far corner.
    EXPECT_EQ(d->Picture().Pixel(29, 19), clRed);
    // Centred in its scroll box by the resize the one-pixel widening raised.
    const QSize box = d->ScrollBox1->size();
    // 15 and 10 are half of the 30 by 20 picture. There is no lower limit of 0 here, so the check
    // relies on the new window's scroll box being larger than the picture.
    EXPECT_EQ(d->BgBitmap->pos(), QPoint(box.width() / 2 - 15, box.height() / 2 - 10));
    EXPECT_EQ(Form->ActiveChild(), d);
}

TEST_F(ShellTest, NewNamesCountTheOpenWindows) {
    New(2, 2);
    TChild* second = New(2, 2);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Nowy_2"));
    TChild* first = Form->Documents().front();
    // Clearing the flag lets the window close without the save prompt.
    first->Modified = false;
    first->close();
    Settle();
    // One window is left open, so the next one is number 2 again, although the window still open
    // has that title too.
    EXPECT_EQ(New(2, 2)->windowTitle(), QStringLiteral("Nowy_2")); // numbers repeat
}

// ---- picture display --------------------------------------------------------------------------

struct DisplayCase {
    const char* Name;
    int Type; // -1: keep the device format, else a picture type of the New dialog
    PixelFormat Format;
};

const DisplayCase kDisplays[] = {
    {"Device", -1, PixelFormat::Device}, {"Bit32", -1, PixelFormat::Bit32},
    {"Bit24", -1, PixelFormat::Bit24},   {"Bit16", -1, PixelFormat::Bit16},
    {"Bit15", -1, PixelFormat::Bit15},   {"Bit8", -1, PixelFormat::Bit8},
    {"Bit4", -1, PixelFormat::Bit4},     {"Bit1", -1, PixelFormat::Bit1},
};

// googletest finds this overload for the parameter type and prints the case name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.Name;
}

class DisplayTest : public ShellTest, public ::testing::WithParamInterface<DisplayCase> {};

// A 3 by 2 picture at zoom 4 fills 12 by 8 screen pixels, each picture pixel a plain 4 by 4 block.
// Dividing a screen position by 4 therefore gives the picture pixel to expect, with no blended
// colours at the borders.
TEST_P(DisplayTest, PictureIsShownStretchedNearestNeighbour) {
    TChild* d = New(3, 2);
    Bitmap pic(3, 2, PixelFormat::Device);
    const TColor colors[6] = {clRed, clLime, clBlue, clBlack, clWhite, clYellow};
    for (int i = 0; i < 6; ++i) pic.SetPixel(i % 3, i / 3, colors[i]);
    // The colours are set first and converted afterwards. A narrow format such as 1 bit cannot
    // keep six different colours, so the loops below compare with `pic` after the conversion and
    // not with `colors`.
    pic.SetPixelFormat(GetParam().Format);
    d->Picture().Assign(pic);
    // The bitmap was replaced through the reference that Picture() gives, so the window has to be
    // told before its display is examined.
    d->PictureChanged();
    d->Edit1 = QStringLiteral("4,0");
    d->SizeImageToZoom();
    d->FormResize();
    ASSERT_EQ(d->ImageSize(), QSize(12, 8));
    const QImage shown = d->Image->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(12, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const TColor want = pic.Pixel(x / 4, y / 4); // what the format holds
            const QRgb got = shown.pixel(x, y);
            ASSERT_EQ(RGB(qRed(got), qGreen(got), qBlue(got)), want) << x << "," << y;
        }
    // A part repainted alone shows the same pixels.
    const QImage part = d->Image->grab(QRect(5, 4, 6, 4)).toImage();
    // The part starts at (5, 4), one pixel into a block from the left. Its pixel (0, 0) is picture
    // pixel (5 / 4, 4 / 4) = (1, 1), and the next block begins at x = 3, where (3 + 5) / 4 is 2.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const QRgb got = part.pixel(x, y);
            ASSERT_EQ(RGB(qRed(got), qGreen(got), qBlue(got)), pic.Pixel((x + 5) / 4, (y + 4) / 4))
                << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayTest, ::testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.Name); });

// 32-bit pictures are copied to be shown, into memory kept from one paint to the next: parts of
// every shape, one after another, each larger or smaller than the one before in either direction,
// show the picture's pixels.
TEST_F(ShellTest, PartsOfEveryShapeShowTheirPixelsOneAfterAnother) {
    for (PixelFormat format : {PixelFormat::Device, PixelFormat::Bit32}) {
        Bitmap pic(40, 30, PixelFormat::Device);
        // Red and green grow by 6 and 8 per step and reach 234 and 232, so they never wrap. Each
        // position has a colour of its own, and a pixel taken from the wrong row or column is
        // noticed.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) pic.SetPixel(x, y, RGB(x * 6, y * 8, (x * y) & 255));
        pic.SetPixelFormat(format);
        TChild* d = WithPicture(pic);
        // From 2 by 2 the parts go to wide and flat, narrow and tall, the whole picture, and a
        // small piece ending at the last pixel (39, 29). A row length or contents left over from
        // the previous part would show up as wrong colours.
        for (const QRect part : {QRect(3, 4, 2, 2), QRect(0, 7, 40, 1), QRect(9, 0, 1, 30),
                                 QRect(0, 0, 40, 30), QRect(35, 25, 5, 5)}) {
            const QImage shown = d->Image->grab(part).toImage();
            ASSERT_EQ(shown.size(), part.size());
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x) {
                    const QRgb q = shown.pixel(x, y);
                    ASSERT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)),
                              pic.Pixel(part.x() + x, part.y() + y))
                        << part.x() + x << "," << part.y() + y;
                }
        }
    }
}

// Pictures as long as a side may be and one or two pixels across (two: a row or column offset
// of the long side's bytes), in every format: at the zooms 1, 8 and 1.5, scrolled to the start,
// past the middle (picture pixels past 32768) and to the far end, the part that shows has the
// picture's pixels, each stretched to the zoom (at 1.5, where screen pixels fall between picture
// pixels, one of the picture pixels beside). At 0.5 a picture one pixel across rounds to none
// across: nothing shows, and painting it fails nowhere.
class LongestSideDisplayTest
    : public ShellTest,
      public ::testing::WithParamInterface<std::tuple<DisplayCase, bool, int>> {};

TEST_P(LongestSideDisplayTest, ShowsEveryPartAtEveryZoom) {
    const PixelFormat format = std::get<0>(GetParam()).Format;
    const bool wide = std::get<1>(GetParam());
    const int across = std::get<2>(GetParam()), n = kMaxImageSide;
    // Lets the test be written once for both directions: `along` runs on the long side and `over`
    // on the short one, and `wide` decides which of them is X.
    auto point = [wide](int along, int over) {
        return wide ? Point{along, over} : Point{over, along};
    };
    const Point end = point(n, across);
    Bitmap pic(end.X, end.Y, PixelFormat::Device);
    // Folding the higher bits of i into the index keeps the pattern from simply repeating after
    // 256 pixels: i = 0 gives entry 0, while i = 256 gives entry 1. For the second line, j * 85
    // changes the index again, so the two lines differ at each position.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < across; ++j)
            pic.SetPixel(point(i, j).X, point(i, j).Y,
                         HalftonePalette()[(i ^ (i >> 8) ^ (j * 85)) & 255]);
    pic.SetPixelFormat(format);
    TChild* d = WithPicture(pic);
    // Reads from the document after the conversion, so the expected colours are the ones the
    // format could hold.
    auto picturePixel = [&](int i, int j) {
        const Point p = point(i, j);
        return d->Picture().Pixel(p.X, p.Y);
    };
    QScrollBar* bar =
        wide ? d->ScrollBox1->horizontalScrollBar() : d->ScrollBox1->verticalScrollBar();
    QWidget* view = d->ScrollBox1->viewport();
    for (const char* zoom : {"1,0", "8,0", "1,5", "0,5"}) {
        SCOPED_TRACE(zoom);
        d->SetZoomText(QString::fromLatin1(zoom));
        const double z = d->Zoom();
        const QSize size = d->ImageSize();
        const int length = wide ? size.width() : size.height();
        const int thick = wide ? size.height() : size.width();
        ASSERT_EQ(length, static_cast<int>(Round(z * n)));
        // Halves round to even. One pixel across gives 2 at zoom 1.5, but 0 at zoom 0.5, which is
        // the empty case handled below; two across give 3 and 1.
        ASSERT_EQ(thick, static_cast<int>(Round(z * across)));
        const double scale = static_cast<double>(length) / n, scaleAcross = double(thick) / across;
        for (double at : {0.0, 0.6, 1.0}) {
            bar->setValue(static_cast<int>(at * bar->maximum()));
            d->Image->update();
            QApplication::processEvents();
            // The viewport's rectangle in the image's own coordinates, cut to the image. Just this
            // part is grabbed, because at zoom 8 the whole image would be eight times the longest
            // side.
            const QRect visible =
                QRect(d->Image->mapFrom(view, QPoint(0, 0)), view->size()) & d->Image->rect();
            // With nothing across, the scale across is 0 as well, so the pixel loops, which divide
            // by it, must not be reached.
            if (size.isEmpty()) {
                EXPECT_TRUE(visible.isEmpty());
                continue;
            }
            ASSERT_FALSE(visible.isEmpty()) << at;
            // right() and bottom() name the last pixel inside the rectangle, hence length - 1.
            // This proves that the scroll range reaches the very end of the picture.
            if (at == 1.0) {
                ASSERT_EQ(wide ? visible.right() : visible.bottom(), length - 1);
            }
            const QImage shown = d->Image->grab(visible).toImage();
            // Turned into along and across, like the loop variables: X is the offset on the long
            // side in both directions.
            const Point first =
                wide ? Point{visible.left(), visible.top()} : Point{visible.top(), visible.left()};
            for (int k = 0; k < (wide ? shown.width() : shown.height()); ++k)
                for (int c = 0; c < thick; ++c) {
                    const Point s = point(k, c);
                    const QRgb q = shown.pixel(s.X, s.Y);
                    const TColor got = RGB(qRed(q), qGreen(q), qBlue(q));
                    // Cutting off the fraction gives the picture pixel that covers the left or
                    // upper edge of the screen pixel: at scale 1.5, screen pixel 4 is 2.67 and
                    // belongs to picture pixel 2, and screen pixel 5 is 3.33 and belongs to 3.
                    const int i = static_cast<int>((first.X + k) / scale);
                    const int j = static_cast<int>((first.Y + c) / scaleAcross);
                    // The neighbours are accepted just at a scale that is not whole, and just
                    // along the long side. At 1 and 8 the match has to be exact, so a picture
                    // shifted by one pixel still fails there.
                    if (scale != std::floor(scale) &&
                        (got == picturePixel(i - 1, j) || got == picturePixel(i + 1, j)))
                        continue;
                    ASSERT_EQ(got, picturePixel(i, j))
                        << "screen pixel " << first.X + k << ", " << c << " at " << at;
                }
        }
    }
}

// Eight formats, two directions and one or two pixels across make 32 tests.
INSTANTIATE_TEST_SUITE_P(Formats, LongestSideDisplayTest,
                         ::testing::Combine(::testing::ValuesIn(kDisplays), ::testing::Bool(),
                                            ::testing::Values(1, 2)),
                         [](const auto& info) {
                             // Gives names such as Bit24_wide_2.
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_wide_" : "_tall_") +
                                    std::to_string(std::get<2>(info.param));
                         });

TEST_F(ShellTest, LargePictureAtHighZoomScrollsAndPaintsOnlyWhatShows) {
    TChild* d = New(1000, 1000);
    Bitmap& pic = d->Picture();
    // Marks the last column alone, which at zoom 8 covers screen columns 7992 to 7999.
    for (int y = 0; y < 1000; ++y) pic.SetPixel(999, y, clBlue);
    d->PictureChanged();
    d->Edit1 = QStringLiteral("8,0");
    d->SizeImageToZoom();
    d->FormResize();
    ASSERT_EQ(d->ImageSize(), QSize(8000, 8000));
    d->ScrollBox1->horizontalScrollBar()->setValue(d->ScrollBox1->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // The right-most column, eight screen pixels wide, is blue.
    const QImage edge = d->Image->grab(QRect(7990, 10, 10, 4)).toImage();
    // The grab starts at column 7990, so its pixel 1 is column 7991, still white, and pixel 2 is
    // column 7992, the first blue one. Pixel 9 is the last column of the image.
    EXPECT_EQ(edge.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(edge.pixel(2, 1), qRgb(0, 0, 255));
    EXPECT_EQ(edge.pixel(9, 3), qRgb(0, 0, 255));
}

// ---- close prompts ----------------------------------------------------------------------------

TEST_F(ShellTest, StatusPanelsStayEmptyWhenTheLastWindowGoesFromUnderThePointer) {
    TChild* d = New(4, 4);
    d->Modified = false;
    QTest::mouseMove(d->Image, QPoint(2, 2));
    // Makes sure the mouse move did fill the panel; without that, finding it empty later would
    // prove nothing.
    ASSERT_FALSE(Form->PanelText(1).isEmpty());
    ASSERT_TRUE(d->close());
    // The picture's mouse-leave arrives after the reset to no document.
    QEvent leave(QEvent::Leave);
    // Sent after close() but before Settle(), while the closed window's image still exists to
    // receive it.
    QApplication::sendEvent(d->Image, &leave);
    EXPECT_EQ(Form->PanelText(1), QString());
    EXPECT_EQ(Form->PanelText(2), QString());
    Settle();
    EXPECT_EQ(Form->PanelText(1), QString());
}

TEST_F(ShellTest, ClosingAnUnchangedDocumentAsksNothing) {
    TChild* d = New(4, 4);
    d->Modified = false;
    EXPECT_TRUE(d->close());
    EXPECT_TRUE(Dialogs.Questions.empty());
}

// The title holds a full path with backslashes, and the question shows just what follows the last
// one. Each recorded question is a pair, the caption first and the text second.
TEST_F(ShellTest, PromptNamesOnlyTheFileNamePart) {
    TChild* d = New(4, 4);
    d->setWindowTitle(QStringLiteral("C:\\obrazy\\kot.bmp"));
    Dialogs.Answers = {Dialogs::Answer::No};
    EXPECT_TRUE(d->close());
    // The second window is called Nowy_1 although another came before it, because a closed window
    // no longer counts.
    TChild* e = New(4, 4);
    Dialogs.Answers = {Dialogs::Answer::No};
    EXPECT_TRUE(e->close());
    ASSERT_EQ(Dialogs.Questions.size(), 2u);
    EXPECT_EQ(Dialogs.Questions[0].second, QStringLiteral("Zapisać zmiany w \"kot.bmp\"?"));
    EXPECT_EQ(Dialogs.Questions[0].first, TForm1::AppTitle());
    EXPECT_EQ(Dialogs.Questions[1].second, QStringLiteral("Zapisać zmiany w \"Nowy_1\"?"));
}

TEST_F(ShellTest, CancelInThePromptKeepsTheWindowAndItsPicture) {
    TChild* d = New(4, 4, 4, clRed);
    Dialogs.Answers = {Dialogs::Answer::Cancel};
    EXPECT_FALSE(d->close());
    // Running the pending events before counting would bring out a window that refused to close
    // but was removed a moment later.
    Settle();
    ASSERT_EQ(Form->DocumentCount(), 1);
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(d->Picture().Pixel(0, 0), clRed);
    // The effects menu is visible while a document is open, so it must not vanish on a close that
    // was called off.
    EXPECT_TRUE(Menu("Efekty1")->menuAction()->isVisible());
}

TEST_F(ShellTest, CancellingTheSaveDialogAfterYesKeepsTheWindow) {
    TChild* d = New(4, 4);
    Dialogs.Answers = {Dialogs::Answer::Yes};
    // An empty optional stands for a save dialog that the user cancelled.
    Dialogs.SaveNames = {std::nullopt};
    EXPECT_FALSE(d->close());
    Settle();
    EXPECT_EQ(Form->DocumentCount(), 1);
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(Dialogs.SaveAsked, 1);
    // Cancelling is a decision of the user and not a failed save, so no error is reported, yet the
    // close is still called off.
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(ShellTest, YesSavesThroughTheDialogAndCloses) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.bmp"));
    TChild* d = New(5, 3, 4, clBlue);
    Dialogs.Answers = {Dialogs::Answer::Yes};
    Dialogs.SaveNames = {path};
    // One close() goes through the whole chain: the prompt answers Yes, the save dialog gives the
    // path, the file is written, and the window then goes.
    EXPECT_TRUE(d->close());
    Settle();
    EXPECT_EQ(Form->DocumentCount(), 0);
    // Reads the file back from disk, with the name encoded for the file system. Pixel (4, 2) is
    // the last one of the 5 by 3 picture.
    const Bitmap back = OpenPicture(QFile::encodeName(path).toStdString());
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Pixel(4, 2), clBlue);
}

TEST_F(ShellTest, FailedSaveInThePromptKeepsTheWindowUnderANewName) {
    // A second open window, so that the count gives the renamed one the title Nowy_2.
    New(4, 4);
    TChild* d = New(4, 4);
    d->setWindowTitle(QStringLiteral("/nonexistent-folder/a.bmp"));
    Dialogs.Answers = {Dialogs::Answer::Yes};
    // The folder does not exist, so writing fails. The window had this path as its title already
    // and loses it: after the failure it is named like a new document, still modified, and stays
    // open.
    Dialogs.SaveNames = {QStringLiteral("/nonexistent-folder/a.bmp")};
    EXPECT_FALSE(d->close());
    Settle();
    EXPECT_EQ(Form->DocumentCount(), 2);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowy_2"));
    EXPECT_TRUE(d->Modified);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Nie można zapisać pliku."));
}

// ---- New image end to end ---------------------------------------------------------------------

TEST_F(ShellTest, NewDialogMakesThePictureOfTheChosenTypeAndColour) {
    TANewFrm* dlg = Find<TANewFrm>("ANewFrm");
    ASSERT_NE(dlg, nullptr);
    Dialogs.Colors = {clRed};
    // ToolButton1Click() blocks while the dialog is open, so the input is queued first and runs in
    // the dialog's event loop. Button1 accepts and Button2 cancels; one of them has to be clicked
    // for the call to return. Panel1Click() takes its colour from the scripted `Colors`.
    QTimer::singleShot(0, dlg, [dlg] {
        dlg->SetWidth->setValue(64);
        dlg->SetHeight->setValue(48);
        dlg->ComboBox1->setCurrentIndex(0);
        dlg->Panel1Click();
        dlg->Button1->click();
    });
    Form->ToolButton1Click();
    ASSERT_EQ(Form->DocumentCount(), 1);
    TChild* d = Form->ActiveChild();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowy_1"));
    EXPECT_EQ(d->WymX, 64);
    EXPECT_EQ(d->WymY, 48);
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Bit1);
    // Red does not have to survive in one bit per pixel, so the picture is compared with what
    // MakeNewPicture() gives for the same choices and not with a fixed colour.
    EXPECT_TRUE(SamePicture(d->Picture(), MakeNewPicture(64, 48, 0, clRed)));
    EXPECT_TRUE(Menu("Efekty1")->menuAction()->isVisible());

    // Shown again, it keeps its values; Cancel makes nothing.
    int width = 0;
    // The value is read while the dialog is open for the second time. `width` starts at 0, so a
    // callback that never ran would fail the check for 64.
    QTimer::singleShot(0, dlg, [dlg, &width] {
        width = dlg->SetWidth->value();
        dlg->Button2->click();
    });
    Form->ToolButton1Click();
    EXPECT_EQ(width, 64);
    EXPECT_EQ(Form->DocumentCount(), 1);
}

// With no document open, the effects menu is hidden and saving is disabled; the cancelled dialog
// must not change either.
TEST_F(ShellTest, CancelledNewDialogLeavesEverythingAsItWas) {
    TANewFrm* dlg = Find<TANewFrm>("ANewFrm");
    QTimer::singleShot(0, dlg, [dlg] { dlg->Button2->click(); });
    Form->ToolButton1Click();
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_FALSE(Menu("Efekty1")->menuAction()->isVisible());
    EXPECT_FALSE(Item("Zapisz1")->isEnabled());
}

struct TypeCase {
    const char* Name;
    int Type;
    PixelFormat Format;
};

// The type is the position in the dialog's list, 0 to 4, and is passed on to MakeNewPicture() as
// it is.
const TypeCase kTypes[] = {
    {"OneBit", 0, PixelFormat::Bit1},          {"FourBits", 1, PixelFormat::Bit4},
    {"EightBits", 2, PixelFormat::Bit8},       {"SixteenBits", 3, PixelFormat::Bit16},
    {"TwentyFourBits", 4, PixelFormat::Bit24},
};

class NewTypeTest : public ShellTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(NewTypeTest, EveryTypeMakesItsFormat) {
    // One by one is the smallest picture, so a row is a single pixel in each of the formats,
    // including those that pack several pixels into a byte.
    TChild* d = New(1, 1, GetParam().Type, clTeal);
    EXPECT_EQ(d->Picture().Format(), GetParam().Format);
    EXPECT_TRUE(SamePicture(d->Picture(), MakeNewPicture(1, 1, GetParam().Type, clTeal)));
    // What is shown is what the picture holds.
    const QRgb shown = d->Image->grab().toImage().pixel(0, 0);
    EXPECT_EQ(RGB(qRed(shown), qGreen(shown), qBlue(shown)), d->Picture().Pixel(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Types, NewTypeTest, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShellTest, ShortcutsWorkWhileADocumentHasTheFocus) {
    QApplication::setActiveWindow(Form.get());
    // Qt delivers shortcuts to the active window, so the key press is pointless until the window
    // system has really activated this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    TChild* d = New(8, 8);
    d->ScrollBox1->setFocus();
    bool shown = false;
    TANewFrm* dlg = Find<TANewFrm>("ANewFrm");
    // Queued before the key press, because the shortcut opens the modal dialog and the key press
    // does not return until it is closed.
    QTimer::singleShot(0, dlg, [&] {
        shown = dlg->isVisible();
        dlg->Button2->click();
    });
    // The key goes to the widget that has the focus, inside the document, and has to find its way
    // up to the main window's shortcut. The form itself is used if nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(),
                    Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Form->DocumentCount(), 1);
}

TEST_F(ShellTest, FifteenBitPixelsShowTheirColourWhateverTheUnusedBit) {
    TChild* d = New(2, 1);
    Bitmap pic(2, 1, PixelFormat::Bit15);
    // Raw values go in without conversion, which is the way to set the unused bit. Five bits each
    // hold blue, green and red from the bottom up, so 0x7C00 is red at its full 31, and 31 has to
    // be shown as 255.
    pic.SetRawPixel(0, 0, 0x8000u | 0x7C00u); // red with the unused top bit set
    pic.SetRawPixel(1, 0, 0x001Fu);           // blue
    d->Picture().Assign(pic);
    d->PictureChanged();
    const QImage shown = d->Image->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(pic.Pixel(0, 0), clRed);
}

// A grab, a print or a compositing window manager draws the picture onto a target with alpha:
// every format shows opaque there, with its colours, while the bitmap's bytes stay as they were.
TEST_F(ShellTest, PicturesShowOpaqueOnATargetWithAlpha) {
    const TColor colors[] = {clRed, clLime, clBlue, clWhite, clBlack, clYellow};
    // The six colours are pure ones that the listed formats can hold exactly, so they can be
    // compared directly. One bit per pixel could not hold them and has no row.
    const struct {
        const char* Name;
        PixelFormat Format;
    } kFormats[] = {
        {"device", PixelFormat::Device}, {"32-bit", PixelFormat::Bit32},
        {"24-bit", PixelFormat::Bit24},  {"16-bit", PixelFormat::Bit16},
        {"8-bit", PixelFormat::Bit8},    {"4-bit", PixelFormat::Bit4},
    };
    for (const auto& f : kFormats) {
        Bitmap pic(3, 2, PixelFormat::Device);
        for (int i = 0; i < 6; ++i) pic.SetPixel(i % 3, i / 3, colors[i]);
        pic.SetPixelFormat(f.Format);
        // Copied before the picture is moved into the window, because `pic` cannot be relied on
        // afterwards. The comparison at the end uses the window's bitmap.
        const std::vector<std::uint8_t> bytes(pic.Bits(), pic.Bits() + pic.ByteSize());
        TChild* d = New(3, 2);
        d->SetPicture(std::move(pic));
        ASSERT_EQ(d->Image->size(), QSize(3, 2)) << f.Name;
        QImage target(3, 2, QImage::Format_ARGB32_Premultiplied);
        // Starting from a fully transparent target makes a pixel drawn without alpha stand out.
        target.fill(Qt::transparent);
        d->Image->render(&target);
        for (int i = 0; i < 6; ++i) {
            const TColor c = colors[i];
            // qRgb() gives a colour with alpha 255 and the comparison covers all four channels, so
            // the right colour with a lower alpha fails too.
            EXPECT_EQ(target.pixel(i % 3, i / 3), qRgb(GetRValue(c), GetGValue(c), GetBValue(c)))
                << f.Name << " pixel " << i;
        }
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), d->Picture().Bits())) << f.Name;
    }
}
