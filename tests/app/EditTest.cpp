// Undo and redo through the window, the effect frame, colour depth and clear.
#include "ShellFixture.h"

#include "effects/EffectCommands.h"
#include "support/MemoryCap.h"

#include <QFrame>
#include <QMdiArea>
#include <QScrollArea>
#include <QTimer>

using namespace rasto;

namespace {

// The tests name an effect by the toolbar button that starts it, which is the key the command
// table is searched by.
const EffectCommand& Effect(const char* button) {
    const EffectCommand* e = FindEffectByButton(button);
    EXPECT_NE(e, nullptr) << button;
    return *e;
}

// The same arguments give the same picture, so tests can call this again for the expected result
// instead of keeping a copy. Red wraps after x = 6: 6 * 40 is 240, and 7 * 40 = 280 becomes 24.
// The drawing is done in the device format and converted last, so a narrow format changes the
// colours in one step.
Bitmap Gradient(int w, int h, PixelFormat f = PixelFormat::Device) {
    Bitmap b(w, h, PixelFormat::Device);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x * 40 % 256, y * 60 % 256, 90));
    b.SetPixelFormat(f);
    return b;
}

} // namespace

class EditTest : public ShellTest {
protected:
    // Undo can be reached from a button and from a menu item, and the two have to agree.
    bool UndoOn() const {
        return Button("ToolButton20")->isEnabled() && Item("Cofnij1")->isEnabled();
    }
    bool RedoOn() const {
        return Button("ToolButton23")->isEnabled() && Item("Powtrz1")->isEnabled();
    }
    // Not the same as !UndoOn(): both controls must be off. If just one of them is enabled,
    // UndoOn() and UndoOff() are both false, so either check catches it.
    bool UndoOff() const {
        return !Button("ToolButton20")->isEnabled() && !Item("Cofnij1")->isEnabled();
    }
    bool RedoOff() const {
        return !Button("ToolButton23")->isEnabled() && !Item("Powtrz1")->isEnabled();
    }
};

TEST_F(EditTest, EffectFrameSelectsTheArrowTakesTheSnapshotAndMarksModified) {
    const Bitmap before = Gradient(6, 4);
    TChild* d = WithPicture(before);
    // The tool, its button and the pen size panel are set to something other than their state
    // under the arrow, so that the checks below show the effect frame changing all three.
    Form->SetCurrentTool(ToolId::tlFill);
    Button("ToolButton7")->setChecked(true);
    PenSize->show();
    Form->RunEffect(Active(), Effect("ToolButton28")); // negative
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlArrow);
    EXPECT_TRUE(Button("ToolButton4")->isChecked());
    EXPECT_FALSE(PenSize->isVisible());
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(UndoOn());
    EXPECT_TRUE(RedoOff());
    EXPECT_EQ(Form->PanelText(3), QString());
    EXPECT_FALSE(Form->RoutineRunning());
    // Pixel (2, 1) of the gradient is (80, 60, 90), so its negative is (175, 195, 165).
    const TColor c = before.Pixel(2, 1);
    EXPECT_EQ(d->Picture().Pixel(2, 1),
              RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));

    // What is shown follows the picture at once.
    const QRgb shown = d->Image->grab().toImage().pixel(2, 1);
    EXPECT_EQ(RGB(qRed(shown), qGreen(shown), qBlue(shown)), d->Picture().Pixel(2, 1));

    Form->ToolButton20Click(Active());
    EXPECT_TRUE(SamePicture(d->Picture(), before));
    EXPECT_TRUE(d->Modified); // undo leaves the flag alone
    // There was one step to take back. Undo uses it up and offers it as Redo.
    EXPECT_TRUE(UndoOff());
    EXPECT_TRUE(RedoOn());
}

TEST_F(EditTest, AFailingRoutineIsReportedAndLeavesThePictureAndFlagAlone) {
    // An empty picture (a 0-byte BMP opens as one): Light has no row to measure.
    TChild* d = WithPicture(Bitmap());
    // The routine fails after the frame around it has begun. The message is reported once, and the
    // frame still has to clean up: the status panel is empty and no routine counts as running, or
    // later commands would stay blocked.
    Form->RunEffect(Active(), Effect("ToolButton26"));
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Scan line index out of range."));
    EXPECT_FALSE(d->Modified);
    EXPECT_TRUE(d->Picture().Empty());
    EXPECT_EQ(Form->PanelText(3), QString());
    EXPECT_FALSE(Form->RoutineRunning());
}

TEST_F(EditTest, AClearThatFailsLeavesThePictureAndFlagAlone) {
    // Its device-format copy would pass the limit of pixel data.
    TChild* d = WithPicture(Bitmap(17000, 17000, PixelFormat::Bit1));
    // At one bit per pixel the 289 million pixels take about 36 MB, but the device format has four
    // bytes each and would need over 1.1 GB. The copy must fail before the document is touched, so
    // format, size and flag are checked.
    Item("Wyczy1")->trigger();
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_FALSE(d->Modified);
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Bit1);
    EXPECT_EQ(d->Picture().Width(), 17000);
    EXPECT_EQ(d->WymX, 17000);
}

// Undo and Redo exchange buffers instead of copying a snapshot, so with no memory to spare both
// still work, report nothing and lose neither picture.
TEST_F(EditTest, UndoAndRedoWorkWithoutFreeMemory) {
    // 16 MB: a copy would be a block of its own from the system, far above the headroom.
    TChild* d = WithPicture(Bitmap(2000, 2000));
    // The snapshot is taken before the pixel is changed, so Undo has the white picture and the
    // document the one with the red pixel.
    Form->TakeUndoSnapshot();
    d->Picture().SetPixel(0, 0, clRed);
    // Both pictures to compare with are taken before the memory is capped.
    const Bitmap changed = d->Picture();
    const Bitmap original = Form->Undo().UndoBitmap();
    // Runs one command under the cap and checks the result. `shown` is the picture the document
    // should have afterwards, and `kept` the one that should have moved to the other side: after
    // Undo it is found as the redo picture, after Redo as the undo picture.
    const auto underCap = [&](void (TForm1::*command)(TChild&), const Bitmap& shown,
                              const Bitmap& kept, bool undoOn) {
        {
            // 8 MB to spare against the 16 MB of one picture: a command that made a copy could not
            // get the memory. The cap ends with this block, before the checks, which may need
            // memory of their own.
            MemoryCap cap(8u << 20);
            ASSERT_TRUE(cap.Active());
            (Form.get()->*command)(*d);
        }
        EXPECT_TRUE(Dialogs.Errors.empty());
        EXPECT_TRUE(SamePicture(d->Picture(), shown));
        EXPECT_TRUE(
            SamePicture(undoOn ? Form->Undo().UndoBitmap() : Form->Undo().RedoBitmap(), kept));
        EXPECT_EQ(UndoOn(), undoOn);
        EXPECT_EQ(RedoOn(), !undoOn);
    };
    // The order matters: the Redo starts from the state the Undo has left.
    underCap(&TForm1::ToolButton20Click, original, changed, false);
    underCap(&TForm1::ToolButton23Click, changed, original, true);
}

TEST_F(EditTest, UndoAndRedoAlternateBetweenTheSameTwoPictures) {
    const Bitmap a = Gradient(5, 3);
    TChild* d = WithPicture(a);
    Form->RunEffect(Active(), Effect("ToolButton31")); // remove red
    const Bitmap b = d->Picture();
    ASSERT_FALSE(SamePicture(a, b));
    // Several rounds show that the exchange loses nothing: the same two pictures keep changing
    // places.
    for (int round = 0; round < 3; ++round) {
        Form->ToolButton20Click(Active());
        EXPECT_TRUE(SamePicture(d->Picture(), a)) << round;
        // The handler is called directly and not through the disabled button, so it must itself
        // see that there is nothing to undo.
        Form->ToolButton20Click(Active()); // disabled now: no change
        EXPECT_TRUE(SamePicture(d->Picture(), a)) << round;
        Form->ToolButton23Click(Active());
        EXPECT_TRUE(SamePicture(d->Picture(), b)) << round;
        EXPECT_TRUE(UndoOn());
        EXPECT_TRUE(RedoOff());
    }
    // A new change after Undo makes the undone picture unreachable.
    Form->ToolButton20Click(Active());
    Form->RunEffect(Active(), Effect("ToolButton28"));
    EXPECT_TRUE(RedoOff());
    // With nothing to redo this call does nothing. The Undo after it then takes back the negative
    // and arrives at `a`; had `b` been brought back in between, the result would differ.
    Form->ToolButton23Click(Active());
    Form->ToolButton20Click(Active());
    EXPECT_TRUE(SamePicture(d->Picture(), a));
}

TEST_F(EditTest, UndoOfARotationRestoresSizeAndSizesTheImageByTheZoom) {
    struct Case {
        const char* Zoom;
        int Width, Height;
        QSize Shown;
    };
    // Both cases meet halves: 3 * 1.5 = 4.5 becomes 4, and 5 * 0.5 = 2.5 becomes 2, where rounding
    // up would give 5 and 3. The heights come out whole, at 3 and 1.
    const Case cases[] = {{"1,5", 3, 2, QSize(4, 3)}, {"0,5", 5, 2, QSize(2, 1)}};
    for (const Case& c : cases) {
        TChild* d = WithPicture(Gradient(c.Width, c.Height, PixelFormat::Bit24));
        Form->RunEffect(Active(), Effect("ToolButton40")); // rotate left
        EXPECT_EQ(d->WymX, c.Height);
        EXPECT_EQ(d->WymY, c.Width);
        EXPECT_EQ(d->Picture().Format(), PixelFormat::Device);
        EXPECT_EQ(d->ImageSize(), QSize(c.Height, c.Width));
        // The new zoom is set without applying it, so the image still has its old size. Undo has
        // to size the restored picture by the text as it is now.
        d->Edit1 = QString::fromLatin1(c.Zoom);
        Form->ToolButton20Click(Active());
        EXPECT_EQ(d->WymX, c.Width) << c.Zoom;
        EXPECT_EQ(d->WymY, c.Height) << c.Zoom;
        // The rotation left a device-format picture; the snapshot brings back the 24-bit format
        // along with the size.
        EXPECT_EQ(d->Picture().Format(), PixelFormat::Bit24);
        EXPECT_EQ(d->ImageSize(), c.Shown) << c.Zoom; // halves round to even
        EXPECT_EQ(d->BgBitmap->size(), c.Shown);
    }
}

TEST_F(EditTest, RotationCentresTheRotatedPicture) {
    TChild* d = WithPicture(Gradient(200, 100));
    Form->RunEffect(Active(), Effect("ToolButton41"));
    EXPECT_EQ(d->WymX, 100);
    EXPECT_EQ(d->WymY, 200);
    const QSize box = d->ScrollBox1->size();
    // The rotated picture is 100 by 200, so its halves are 50 and 100. Where the box is smaller
    // than the picture the position stops at 0, as in the layout rule.
    EXPECT_EQ(d->BgBitmap->geometry(), QRect(std::max(0, box.width() / 2 - 50),
                                             std::max(0, box.height() / 2 - 100), 100, 200));
}

TEST_F(EditTest, LightenKeepsTheFormatAndItsShortcutWorksWithTheMenuClosed) {
    TChild* d = WithPicture(Gradient(4, 4, PixelFormat::Bit8));
    const Palette palette = d->Picture().GetPalette();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // Set to something other than the arrow, so that the check below shows the shortcut going
    // through the same effect frame as a button.
    Form->SetCurrentTool(ToolId::tlPencil);
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlArrow);
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Bit8);
    // The palette was kept from before the effect: the 8-bit picture must still use the same
    // colour table afterwards.
    EXPECT_EQ(d->Picture().GetPalette(), palette);
    EXPECT_TRUE(UndoOn());
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SamePicture(d->Picture(), Gradient(4, 4, PixelFormat::Bit8)));
    EXPECT_TRUE(RedoOn());
}

TEST_F(EditTest, LinesUseThePenSwatchColour) {
    TChild* d = WithPicture(Bitmap(3, 5));
    // The effect takes no colour as an argument. It uses the pen colour in force when it runs, so
    // that is set first.
    Form->SetPenColor(clRed);
    Form->RunEffect(Active(), Effect("ToolButton54"));
    // Rows 0, 2 and 4 get the pen colour while rows 1 and 3 keep the white of the new bitmap. The
    // height is odd, so the last row is a coloured one.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(d->Picture().Pixel(1, y), y % 2 == 0 ? clRed : clWhite) << y;
}

TEST_F(EditTest, UndoBelongsToTheDocumentItWasTakenIn) {
    TChild* a = WithPicture(Gradient(4, 4));
    TChild* b = WithPicture(Gradient(2, 3));
    const Bitmap bBefore = b->Picture();
    // The document opened last is the active one, so the first is activated before the effect runs
    // in it.
    ClientArea->setActiveSubWindow(a);
    Form->RunEffect(Active(), Effect("ToolButton28"));
    EXPECT_TRUE(UndoOn());
    ClientArea->setActiveSubWindow(b);
    EXPECT_TRUE(UndoOff());
    EXPECT_TRUE(RedoOff());
    // Calls the handler although its button is off. The snapshot was taken in `a`, and using it
    // here would put a 4 by 4 picture into the 2 by 3 document.
    Form->ToolButton20Click(Active());
    EXPECT_TRUE(SamePicture(b->Picture(), bBefore));
    EXPECT_EQ(b->WymX, 2);
    // Activating `b` did not throw the step away: the controls follow the active document, and
    // come back with the one the snapshot belongs to.
    ClientArea->setActiveSubWindow(a);
    EXPECT_TRUE(UndoOn());
    Form->ToolButton20Click(Active());
    EXPECT_TRUE(SamePicture(a->Picture(), Gradient(4, 4)));
}

TEST_F(EditTest, NewDocumentEmptiesTheSnapshotsAndDisablesBoth) {
    TChild* a = WithPicture(Gradient(4, 4));
    Form->RunEffect(Active(), Effect("ToolButton28"));
    ASSERT_TRUE(UndoOn());
    // Unlike switching between open documents, making a new one drops the snapshot, even though it
    // was taken in another window.
    TChild* b = New(3, 3, 4, clRed);
    EXPECT_TRUE(UndoOff());
    EXPECT_TRUE(RedoOff());
    EXPECT_TRUE(Form->Undo().UndoBitmap().Empty());
    QApplication::setActiveWindow(Form.get());
    // Tries the shortcut and then the handler itself; neither may bring the old picture into the
    // new document.
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    Form->ToolButton20Click(Active());
    EXPECT_EQ(b->WymX, 3);
    EXPECT_EQ(b->Picture().Pixel(0, 0), clRed);
    ClientArea->setActiveSubWindow(a);
    EXPECT_TRUE(UndoOff()); // the old step is gone for good
}

TEST_F(EditTest, ClosingTheLastDocumentDisablesBoth) {
    TChild* a = WithPicture(Gradient(4, 4));
    // Leaves a step to undo, so that the controls going off is really the result of the close.
    Form->RunEffect(Active(), Effect("ToolButton2"));
    a->Modified = false;
    a->close();
    Settle();
    EXPECT_TRUE(UndoOff());
    EXPECT_TRUE(RedoOff());
}

struct DepthCase {
    const char* Name;
    int Index;
    PixelFormat Format;
};

// The names are the object names of the menu actions, by which the test finds them.
const DepthCase kDepths[] = {
    {"N32bit1", 0, PixelFormat::Bit32}, {"N24bit1", 1, PixelFormat::Bit24},
    {"N16bit1", 2, PixelFormat::Bit16}, {"N15bit1", 3, PixelFormat::Bit15},
    {"N8bit1", 4, PixelFormat::Bit8},   {"N4bit1", 5, PixelFormat::Bit4},
    {"N1bit1", 6, PixelFormat::Bit1},
};

class DepthTest : public EditTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, ItemConvertsAndUndoBringsTheColoursBack) {
    const Bitmap before = Gradient(7, 3);
    TChild* d = WithPicture(before);
    // A tool other than the arrow, because changing the depth, unlike an effect, must leave the
    // tool alone.
    Form->SetCurrentTool(ToolId::tlBrush);
    Form->findChild<QAction*>(QLatin1String(GetParam().Name))->trigger();
    EXPECT_EQ(d->Picture().Format(), GetParam().Format);
    Bitmap expected = before;
    // The expected picture comes from the bitmap's own conversion, so the menu item may not do
    // more or less than that.
    expected.SetPixelFormat(GetParam().Format);
    EXPECT_TRUE(SamePicture(d->Picture(), expected));
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlBrush); // the tool stays
    EXPECT_EQ(Form->PanelText(3), QString());
    EXPECT_TRUE(UndoOn());
    Form->ToolButton20Click(Active());
    // A conversion to few colours cannot be reversed by converting back. The full colours return
    // because the snapshot was taken before the conversion.
    EXPECT_TRUE(SamePicture(d->Picture(), before));
}

INSTANTIATE_TEST_SUITE_P(Items, DepthTest, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditTest, SameDepthStillTakesTheSnapshotAndMarksModified) {
    const Bitmap before = Gradient(3, 3, PixelFormat::Bit24);
    TChild* d = WithPicture(before);
    // Index 1 is the 24-bit entry, which the picture has already. Nothing in it changes, yet the
    // command counts as an edit.
    Form->ColorDepthClick(Active(), 1);
    EXPECT_TRUE(SamePicture(d->Picture(), before));
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(UndoOn());
}

TEST_F(EditTest, ClearFillsWithTheBrushColourInTheDeviceFormat) {
    const Bitmap before = Gradient(1, 6, PixelFormat::Bit8);
    TChild* d = WithPicture(before);
    Form->SetBrushColor(clRed);
    // Clear goes back to the arrow, so the test starts from another tool.
    Form->SetCurrentTool(ToolId::tlAirbrush);
    Item("Wyczy1")->trigger();
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlArrow);
    // The 8-bit picture is replaced by one in the device format with the same size, so the brush
    // colour does not depend on a palette. Undo brings back the 8-bit picture.
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Device);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(d->Picture().Pixel(0, y), clRed);
    EXPECT_EQ(d->WymY, 6);
    EXPECT_TRUE(d->Modified);
    Form->ToolButton20Click(Active());
    EXPECT_TRUE(SamePicture(d->Picture(), before));
}

TEST_F(EditTest, ModifiedAfterAnEffectMakesCloseAsk) {
    TChild* d = WithPicture(Gradient(2, 2));
    Form->RunEffect(Active(), Effect("ToolButton35"));
    Dialogs.Answers = {Dialogs::Answer::No};
    EXPECT_TRUE(d->close());
    EXPECT_EQ(Dialogs.Questions.size(), 1u);
}

// An effect works on the picture in place while the window repaints: what the window shows
// stays the picture as it was until the result is complete, then follows it.
TEST_F(EditTest, WhileAnEffectRunsTheWindowShowsThePictureAsItWas) {
    for (const char* button : {"ToolButton28", "ToolButton2", "ToolButton35"}) {
        SCOPED_TRACE(button);
        // Large enough for the routine to process events before it is done; that is when the timer
        // below gets its turn.
        TChild* d = WithPicture(Gradient(800, 1200));
        Settle();
        const QRect visible = d->Image->visibleRegion().boundingRect();
        ASSERT_FALSE(visible.isEmpty());
        // Taken after Settle(), so the window has its final size and scroll position, and the
        // later grabs of the same rectangle can be compared with this one.
        const QImage before = d->Image->grab(visible).toImage();
        const Bitmap original = d->Picture();
        QImage during;
        bool changedMeanwhile = false;
        QTimer::singleShot(0, [&] {
            // If the timer fires after the routine has ended, `during` stays null and the test is
            // skipped instead of comparing a finished picture.
            if (!Form->RoutineRunning()) return;
            // Shows that the picture was already partly changed at the moment of the grab. Without
            // this, an unchanged display would prove nothing.
            changedMeanwhile = !SamePicture(d->Picture(), original);
            // repaint() paints at once, so this is a real paint in the middle of the routine and
            // not one put off until it is over.
            d->Image->repaint();
            during = d->Image->grab(visible).toImage();
        });
        Form->RunEffect(Active(), Effect(button));
        if (during.isNull()) GTEST_SKIP() << "the routine finished before the window breathed";
        EXPECT_TRUE(changedMeanwhile) << "the routine had not yet changed the picture";
        EXPECT_EQ(during, before);
        Settle();
        // The other half of the rule: once the routine is done, the old view must not stay on the
        // screen.
        EXPECT_NE(d->Image->grab(visible).toImage(), before);
    }
}

TEST_F(EditTest, WhileARoutineRunsClosingAndOtherChangesWait) {
    // A picture large enough for the routine to let the window breathe several times.
    TChild* d = WithPicture(Bitmap(1500, 1500));
    TChild* other = WithPicture(Gradient(3, 3));
    ClientArea->setActiveSubWindow(d);
    int pumps = 0;
    bool closed = true, closedMain = true;
    QString status;
    QTimer pump;
    // An interval of 0 makes the timer fire whenever the routine processes events. It has to be
    // started before RunEffect(), which does not return until the routine is done.
    pump.setInterval(0);
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (!Form->RoutineRunning()) return;
        // The commands are tried on the first turn alone; later turns are just counted.
        if (pumps++ == 0) {
            status = Form->PanelText(3);
            // Everything here must be refused while the routine runs: both closes, a change of
            // depth, an undo, and a clear aimed at the other document after it has been made
            // active. The results are stored and checked after the routine has finished.
            closed = d->close();
            closedMain = Form->close();
            Trigger("N1bit1");
            Trigger("Cofnij1");
            ClientArea->setActiveSubWindow(other);
            Trigger("Wyczy1");
        }
    });
    pump.start();
    Form->RunEffect(Active(), Effect("ToolButton24")); // blur more
    pump.stop();
    if (pumps == 0) GTEST_SKIP() << "the routine finished before the window breathed";
    EXPECT_EQ(status, QStringLiteral("Processing... [Blur More]"));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(closedMain);
    // Gives a close that was merely put off the chance to happen, so the count below shows that
    // the refused ones were dropped.
    Settle();
    EXPECT_EQ(Form->DocumentCount(), 2);
    // Neither the change to one bit nor the clear took place, then or later: this picture still
    // has its format, and the other one is unchanged and not marked as modified.
    EXPECT_EQ(d->Picture().Format(), PixelFormat::Device);
    EXPECT_TRUE(SamePicture(other->Picture(), Gradient(3, 3)));
    // The effect finished in the document it was started in, although the other one was made
    // active meanwhile.
    EXPECT_TRUE(d->Modified);
    EXPECT_FALSE(other->Modified);
    EXPECT_EQ(Form->PanelText(3), QString());
}
