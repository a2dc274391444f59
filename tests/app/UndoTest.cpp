#include "document/Undo.h"

#include <gtest/gtest.h>

using namespace rasto;

namespace {

Bitmap Filled(int w, int h, TColor c, PixelFormat f = PixelFormat::Device) {
    Bitmap b(w, h, f);
    FillBitmap(b, c);
    return b;
}

constexpr DocumentId kDocA = 1;
constexpr DocumentId kDocB = 2;

} // namespace

TEST(UndoHistory, StartsWithBothCommandsDisabled) {
    UndoHistory h;
    Bitmap pic = Filled(2, 2, clRed);
    EXPECT_FALSE(h.CanUndo(kDocA));
    EXPECT_FALSE(h.CanRedo(kDocA));
    EXPECT_FALSE(h.Undo(pic, kDocA));
    EXPECT_FALSE(h.Redo(pic, kDocA));
    EXPECT_EQ(pic.Pixel(1, 1), clRed);
}

TEST(UndoHistory, UndoAndRedoAlternateBetweenTheSameTwoPictures) {
    UndoHistory h;
    Bitmap before = Filled(3, 2, clRed, PixelFormat::Bit8);
    Bitmap pic = before;
    h.TakeUndoSnapshot(pic, kDocA);
    EXPECT_TRUE(h.CanUndo(kDocA));
    EXPECT_FALSE(h.CanRedo(kDocA));

    Bitmap after = Filled(2, 5, clBlue); // another size and format, as a rotation gives
    pic = after;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(h.Undo(pic, kDocA));
        EXPECT_TRUE(SamePicture(pic, before)) << round;
        EXPECT_EQ(pic.Format(), PixelFormat::Bit8);
        EXPECT_FALSE(h.CanUndo(kDocA));
        EXPECT_TRUE(h.CanRedo(kDocA));
        EXPECT_FALSE(h.Undo(pic, kDocA));

        ASSERT_TRUE(h.Redo(pic, kDocA));
        EXPECT_TRUE(SamePicture(pic, after)) << round;
        EXPECT_TRUE(h.CanUndo(kDocA));
        EXPECT_FALSE(h.CanRedo(kDocA));
    }
}

TEST(UndoHistory, SnapshotIsIndependentOfLaterChanges) {
    UndoHistory h;
    Bitmap pic = Filled(2, 2, clWhite);
    h.TakeUndoSnapshot(pic, kDocA);
    pic.SetPixel(0, 0, clBlack);
    EXPECT_EQ(h.UndoBitmap().Pixel(0, 0), clWhite);
    ASSERT_TRUE(h.Undo(pic, kDocA));
    EXPECT_EQ(pic.Pixel(0, 0), clWhite);
    pic.SetPixel(1, 1, clBlack); // the redo copy must not follow
    EXPECT_EQ(h.RedoBitmap().Pixel(1, 1), clWhite);
    EXPECT_EQ(h.RedoBitmap().Pixel(0, 0), clBlack);
}

TEST(UndoHistory, NewSnapshotAfterUndoMakesTheUndonePictureUnreachable) {
    UndoHistory h;
    Bitmap pic = Filled(1, 1, clRed);
    h.TakeUndoSnapshot(pic, kDocA);
    pic.SetPixel(0, 0, clLime);
    ASSERT_TRUE(h.Undo(pic, kDocA)); // red again, lime in redo
    h.TakeUndoSnapshot(pic, kDocA);
    pic.SetPixel(0, 0, clBlue);
    EXPECT_FALSE(h.CanRedo(kDocA));
    EXPECT_FALSE(h.Redo(pic, kDocA));
    ASSERT_TRUE(h.Undo(pic, kDocA));
    EXPECT_EQ(pic.Pixel(0, 0), clRed);
}

TEST(UndoHistory, ActsOnlyOnTheDocumentTheSnapshotCameFrom) {
    UndoHistory h;
    Bitmap a = Filled(4, 4, clRed);
    Bitmap b = Filled(2, 2, clGreen);
    h.TakeUndoSnapshot(a, kDocA);
    a.SetPixel(0, 0, clBlack);
    EXPECT_FALSE(h.CanUndo(kDocB));
    EXPECT_FALSE(h.Undo(b, kDocB));
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Pixel(0, 0), clGreen);
    EXPECT_FALSE(h.CanUndo(0));
    // Back in its own document the step is still there.
    ASSERT_TRUE(h.Undo(a, kDocA));
    EXPECT_EQ(a.Pixel(0, 0), clRed);
    EXPECT_FALSE(h.Redo(b, kDocB));
}

TEST(UndoHistory, ClearEmptiesBothAndDisablesBoth) {
    UndoHistory h;
    Bitmap pic = Filled(3, 3, clRed);
    h.TakeUndoSnapshot(pic, kDocA);
    h.Clear();
    EXPECT_FALSE(h.CanUndo(kDocA));
    EXPECT_FALSE(h.Undo(pic, kDocA));
    EXPECT_EQ(pic.Width(), 3); // never an empty picture
    EXPECT_TRUE(h.UndoBitmap().Empty());
    EXPECT_TRUE(h.RedoBitmap().Empty());
}

TEST(UndoHistory, UndoKeepsTheDocumentsDrawingState) {
    UndoHistory h;
    Bitmap pic = Filled(2, 2, clRed);
    h.TakeUndoSnapshot(pic, kDocA);
    pic.State().Pen.Color = clBlue;
    pic.State().Pen.Width = 7;
    ASSERT_TRUE(h.Undo(pic, kDocA));
    EXPECT_EQ(pic.State().Pen.Color, clBlue);
    EXPECT_EQ(pic.State().Pen.Width, 7);
}
