// The eleven tool cursors, in slots 1 to 11: 32 x 32 monochrome, black drawings with a white rim
// so that each stays visible on dark and light pictures, drawn here in code.
//
//   slot  name       hot spot  tool
//    1    ID_AERO     0,  0    airbrush
//    2    ID_BRUSH    0, 15    brush
//    3    ID_ELLIP    7,  7    ellipse
//    4    ID_RECT     7,  7    rectangle
//    5    ID_TEXT    11, 11    text
//    6    ID_GUM     11, 20    eraser
//    7    ID_LOOPA    7,  8    magnifier
//    8    ID_PEN     12, 24    pencil
//    9    ID_POBCOL   6, 22    colour picker (also the palette and both swatches)
//   10    ID_FILL     8, 24    flood fill
//   11    ID_CROP     9,  9    crop
//
// ToolCursor needs a running QGuiApplication; the cursors are built on the first call and live
// until the program ends. A slot outside 1 .. 11 gives the arrow.
#pragma once

#include <QCursor>

namespace rasto {

struct CursorSlot {
    const char* Name;
    int HotX;
    int HotY;
};

inline constexpr int kCursorSlotCount = 11;
inline constexpr int kCursorSide = 32;

// Slot numbers as the tools refer to them.
inline constexpr int crAero = 1, crBrush = 2, crEllip = 3, crRect = 4, crText = 5, crGum = 6,
                     crLoopa = 7, crPen = 8, crPobCol = 9, crFill = 10, crCrop = 11;

// Index slot - 1.
inline constexpr CursorSlot kCursorSlots[kCursorSlotCount] = {
    {"ID_AERO", 0, 0},    {"ID_BRUSH", 0, 15}, {"ID_ELLIP", 7, 7}, {"ID_RECT", 7, 7},
    {"ID_TEXT", 11, 11},  {"ID_GUM", 11, 20},  {"ID_LOOPA", 7, 8}, {"ID_PEN", 12, 24},
    {"ID_POBCOL", 6, 22}, {"ID_FILL", 8, 24},  {"ID_CROP", 9, 9},
};

const QCursor& ToolCursor(int slot);

} // namespace rasto
