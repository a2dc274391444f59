// The tool cursors: size, hot spot, and a drawing that is really there at the hot spot, black
// with a white rim, different for every tool.
#include "app/Cursors.h"

#include <QBitmap>
#include <QImage>
#include <gtest/gtest.h>

#include <set>

using namespace rasto;

namespace {

struct SlotCase {
    int Slot;
    const char* Name;
    int HotX, HotY;
};

// The hot spots the tools rely on, independent of the table in the code.
const SlotCase kSlots[] = {
    {1, "ID_AERO", 0, 0},    {2, "ID_BRUSH", 0, 15}, {3, "ID_ELLIP", 7, 7}, {4, "ID_RECT", 7, 7},
    {5, "ID_TEXT", 11, 11},  {6, "ID_GUM", 11, 20},  {7, "ID_LOOPA", 7, 8}, {8, "ID_PEN", 12, 24},
    {9, "ID_POBCOL", 6, 22}, {10, "ID_FILL", 8, 24}, {11, "ID_CROP", 9, 9},
};

// Bit 1 of a cursor bitmap (black in the picture, opaque in the mask).
bool Set(const QImage& mono, int x, int y) {
    return mono.pixelIndex(x, y) == mono.colorTable().indexOf(QColor(Qt::color1).rgb());
}

QImage Mono(const QBitmap& b) {
    return b.toImage().convertToFormat(QImage::Format_Mono);
}

} // namespace

class CursorSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CursorSlots, IsAThirtyTwoSquareDrawingAroundItsHotSpot) {
    const SlotCase& c = GetParam();
    const QCursor& cursor = ToolCursor(c.Slot);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(c.HotX, c.HotY));
    EXPECT_STREQ(kCursorSlots[c.Slot - 1].Name, c.Name);
    QImage black = Mono(cursor.bitmap());
    QImage mask = Mono(cursor.mask());
    ASSERT_EQ(black.size(), QSize(32, 32));
    ASSERT_EQ(mask.size(), QSize(32, 32));

    int inked = 0, opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool ink = Set(black, x, y);
            bool shown = Set(mask, x, y);
            inked += ink;
            opaque += shown;
            // Black outside the mask has no defined look on every platform.
            EXPECT_TRUE(!ink || shown) << x << "," << y;
            if (!ink) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && nx < 32 && ny >= 0 && ny < 32) {
                        EXPECT_TRUE(Set(mask, nx, ny)) << "rim at " << nx << "," << ny;
                    }
                }
        }
    EXPECT_GE(inked, 20) << "a drawing, not a dot";
    EXPECT_LT(opaque, 32 * 32 / 2) << "most of the square stays transparent";
    // The working point is on the drawing: black at the hot spot or right beside it.
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int x = c.HotX + dx, y = c.HotY + dy;
            if (x >= 0 && y >= 0 && x < 32 && y < 32 && Set(black, x, y)) near = true;
        }
    EXPECT_TRUE(near);
}

INSTANTIATE_TEST_SUITE_P(Table, CursorSlots, ::testing::ValuesIn(kSlots),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Cursors, EveryToolHasItsOwnPicture) {
    std::set<QByteArray> pictures;
    for (int slot = 1; slot <= kCursorSlotCount; ++slot) {
        QImage black = Mono(ToolCursor(slot).bitmap());
        pictures.insert(
            QByteArray(reinterpret_cast<const char*>(black.constBits()), black.sizeInBytes()));
    }
    // Ellipse and rectangle share their crosshair but not their shape.
    EXPECT_EQ(pictures.size(), 11u);
}

TEST(Cursors, SlotsOutsideTheTableGiveTheArrow) {
    EXPECT_EQ(ToolCursor(0).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ToolCursor(12).shape(), Qt::ArrowCursor);
    EXPECT_EQ(&ToolCursor(3), &ToolCursor(3)) << "built once";
}
