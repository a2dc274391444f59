#include "document/Undo.h"
#include "raster/Error.h"
#include "support/AddressLimit.h"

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

// Undo and Redo exchange buffers with the picture, and a snapshot of a picture of the same size
// copies into the buffer the history already holds. (Each buffer compared is alive when the
// command runs, so a fresh one cannot share its address.)
TEST(UndoHistory, SnapshotsUndoAndRedoReuseTheHistorysBuffers) {
    UndoHistory h;
    Bitmap pic = Filled(300, 200, clRed);
    const std::uint8_t* own = pic.Bits();
    h.TakeUndoSnapshot(pic, kDocA);
    const std::uint8_t* snapshot = h.UndoBitmap().Bits();
    pic.SetPixel(0, 0, clBlue);

    ASSERT_TRUE(h.Undo(pic, kDocA));
    EXPECT_EQ(pic.Bits(), snapshot);
    EXPECT_EQ(h.RedoBitmap().Bits(), own);
    EXPECT_EQ(pic.Pixel(0, 0), clRed);
    ASSERT_TRUE(h.Redo(pic, kDocA));
    EXPECT_EQ(pic.Bits(), own);
    EXPECT_EQ(pic.Pixel(0, 0), clBlue);

    h.TakeUndoSnapshot(pic, kDocA);
    EXPECT_EQ(h.UndoBitmap().Bits(), snapshot);
    EXPECT_TRUE(SamePicture(h.UndoBitmap(), pic));
}

// The spare is the step forward only while no command can reach it.
TEST(UndoHistory, SpareNeverHoldsAReachablePicture) {
    UndoHistory h;
    Bitmap pic = Filled(4, 3, clRed);
    h.TakeUndoSnapshot(pic, kDocA);
    pic.SetPixel(1, 1, clLime);
    ASSERT_TRUE(h.Undo(pic, kDocA));
    Bitmap& spare = h.Spare();
    EXPECT_NE(&spare, &h.RedoBitmap());
    EXPECT_NE(&spare, &h.UndoBitmap());
    spare = Filled(9, 9, clBlack);
    ASSERT_TRUE(h.Redo(pic, kDocA));
    EXPECT_EQ(pic.Width(), 4);
    EXPECT_EQ(pic.Pixel(1, 1), clLime);
    ASSERT_TRUE(h.Undo(pic, kDocA));
    EXPECT_EQ(pic.Pixel(1, 1), clRed);
}

// A rotation with its step back: the snapshot is the replaced picture itself, Undo and Redo give
// both pictures back, and from the second rotation on the three buffers the history and the
// picture hold serve again.
TEST(UndoHistory, RotationHandsTheReplacedPictureToTheSnapshot) {
    const EffectCommand& left = *FindEffectByCliName("rotate-left");
    UndoHistory h;
    Bitmap pic = Filled(30, 20, clRed);
    pic.SetPixel(0, 0, clBlue);
    pic.State().Pen.Width = 5;
    const std::uint8_t* own = pic.Bits();
    h.ApplyEffect(left, pic, kDocA, {});
    EXPECT_EQ(pic.Width(), 20);
    EXPECT_EQ(pic.Pixel(0, 29), clBlue);
    EXPECT_EQ(pic.State().Pen.Width, 5);
    EXPECT_EQ(h.UndoBitmap().Bits(), own) << "the snapshot is the old picture, not a copy";
    EXPECT_TRUE(h.CanUndo(kDocA));
    EXPECT_FALSE(h.CanRedo(kDocA));

    const Bitmap once = pic;
    const std::uint8_t* turned = pic.Bits();
    h.ApplyEffect(left, pic, kDocA, {});
    EXPECT_EQ(pic.Bits(), own) << "the picture of two turns ago held the result";
    EXPECT_EQ(h.UndoBitmap().Bits(), turned);
    ASSERT_TRUE(h.Undo(pic, kDocA));
    EXPECT_TRUE(SamePicture(pic, once));
    ASSERT_TRUE(h.Redo(pic, kDocA));
    EXPECT_EQ(pic.Width(), 30);
    EXPECT_EQ(pic.Pixel(29, 19), clBlue);
    EXPECT_EQ(pic.State().Pen.Width, 5);
}

// A failed command leaves the picture and takes the snapshot, as the frame always has.
TEST(UndoHistory, FailedEffectLeavesThePictureWithItsSnapshot) {
    UndoHistory h;
    Bitmap pic(6, 0, PixelFormat::Bit24);
    EXPECT_THROW(h.ApplyEffect(*FindEffectByCliName("light"), pic, kDocA, {}), Error);
    EXPECT_EQ(pic.Width(), 6);
    EXPECT_TRUE(h.CanUndo(kDocA));
    EXPECT_TRUE(SamePicture(h.UndoBitmap(), pic));
}

// A change of colour depth and "Wyczyść" build their result apart: the replaced picture itself
// becomes the snapshot, and Undo and Redo give both pictures back.
TEST(UndoHistory, DepthAndClearHandTheReplacedPictureToTheSnapshot) {
    struct Case {
        const char* Name;
        PixelFormat Result;
        std::function<void(const Bitmap&, Bitmap&)> Build;
    };
    const Case cases[] = {
        {"depth to 8 bits", PixelFormat::Bit8,
         [](const Bitmap& p, Bitmap& out) { ColorDepthInto(p, PixelFormat::Bit8, out); }},
        {"same depth", PixelFormat::Device,
         [](const Bitmap& p, Bitmap& out) { ColorDepthInto(p, PixelFormat::Device, out); }},
        {"clear", PixelFormat::Device,
         [](const Bitmap& p, Bitmap& out) { ClearInto(p, clLime, out); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        UndoHistory h;
        Bitmap pic = Filled(30, 20, clRed);
        pic.SetPixel(3, 4, clBlue);
        pic.State().Pen.Width = 5;
        const Bitmap before = pic;
        Bitmap expected = before;
        c.Build(before, expected);
        const std::uint8_t* own = pic.Bits();
        h.ReplacePicture(pic, kDocA, 30, 20, c.Result, [&](Bitmap& out) { c.Build(pic, out); });
        EXPECT_EQ(h.UndoBitmap().Bits(), own) << "the snapshot is the old picture, not a copy";
        EXPECT_TRUE(SamePicture(pic, expected));
        EXPECT_EQ(pic.State().Pen.Width, 5);
        EXPECT_TRUE(h.CanUndo(kDocA));
        EXPECT_FALSE(h.CanRedo(kDocA));
        ASSERT_TRUE(h.Undo(pic, kDocA));
        EXPECT_TRUE(SamePicture(pic, before));
        ASSERT_TRUE(h.Redo(pic, kDocA));
        EXPECT_TRUE(SamePicture(pic, expected));
    }
}

// ... and when the result cannot be made, the picture stays and the snapshot is taken.
TEST(UndoHistory, FailedReplacementLeavesThePictureWithItsSnapshot) {
    UndoHistory h;
    Bitmap pic = Filled(5, 4, clRed);
    const Bitmap before = pic;
    EXPECT_THROW(h.ReplacePicture(pic, kDocA, 5, 4, PixelFormat::Device,
                                  [](Bitmap&) { throw Error("Out of memory"); }),
                 Error);
    EXPECT_TRUE(SamePicture(pic, before));
    EXPECT_TRUE(h.CanUndo(kDocA));
    EXPECT_TRUE(SamePicture(h.UndoBitmap(), before));
}

// A 12-megapixel photo changes depth with memory for the result only: no copy of the picture
// is made beside it, and an earlier snapshot is given up before the result is made.
TEST(UndoHistory, DepthChangeNeedsMemoryForTheResultOnly) {
    if (!RASTO_ADDRESS_LIMITS) GTEST_SKIP() << "no limit of the address space here";
    const int status = rasto::test::ExitStatusInChild([] {
        UndoHistory h;
        Bitmap pic = Filled(4000, 3000, clRed);
        h.TakeUndoSnapshot(pic, kDocA); // an earlier step, of the picture's size
        const std::uint64_t result = 4000ull * 3000 * 3, earlier = h.UndoBitmap().ByteSize();
        rasto::test::LimitAddressSpace(rasto::test::AddressSpace() - earlier + result + (8u << 20));
        h.ReplacePicture(pic, kDocA, 4000, 3000, PixelFormat::Bit24,
                         [&](Bitmap& out) { ColorDepthInto(pic, PixelFormat::Bit24, out); });
        return pic.Format() == PixelFormat::Bit24 && h.UndoBitmap().Format() == PixelFormat::Device
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0) << "1: wrong result, 100: it failed (no memory)";
}
