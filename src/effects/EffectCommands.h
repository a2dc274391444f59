// The effect commands as one table, and what each command does to a document's picture.
//
// Every effect command is one row of kEffectCommands: its menu item, button, hints, shortcut,
// status text, rasto-cli name and routine. The editor builds the "E&fekty" menu, the "&Obróć"
// submenu and the effect buttons of ToolBar2 from the rows, in table order (the order of the tool
// bar), and runs one generic frame for every row: arrow tool, undo snapshot, status text,
// ApplyEffect, status text cleared, modified flag. rasto-cli's apply runs ApplyEffect too, so the
// two do the same to a picture.
//
// The colour-depth commands (kDepthCommands) and "Wyczyść" (kClearCommand) are separate: they take
// the snapshot and set the modified flag but show no status text; SetColorDepth and ClearPicture
// are what they do to the picture.
//
// Nothing here calls a window. Routines report progress once a row through an optional callback.
#pragma once

#include "effects/VexBitmapEffects.h"
#include "raster/Bitmap.h"

#include <array>
#include <span>
#include <string_view>

namespace rasto {

// How the routine's result R reaches the document's picture D.
enum class EffectPlacement {
    Replace, // D := copy of R (R's size, format, palette and pixels)
    Draw,    // R drawn onto D at (0, 0): D keeps its size, format and palette
};

// What else the command's frame does besides the common steps.
enum class EffectVariant {
    Plain,
    Rotation, // the picture's width and height are exchanged: store them, re-lay out the window
};

// Where the menu item stands.
enum class EffectMenu {
    Effects, // "E&fekty"
    Rotate,  // "&Obraz" › "&Obróć"
};

// What a command takes from the main window besides the picture.
struct EffectInputs {
    TColor PenColor = clBlack;
};

// Where a routine left its result: in the picture itself, written in place with the pixels the
// placement would give, or in the spare (which it may resize and reformat), for the placement to
// put into the picture.
enum class EffectOutput { Picture, Spare };

// `keep`, when given, ends as a copy of the picture as it was before the routine, its buffer
// reused while its size and format fit; a routine that works row by row fills it in the same pass.
using EffectRoutine = EffectOutput (*)(Bitmap& picture, Bitmap& spare, Bitmap* keep,
                                       const EffectInputs& inputs, const Progress& progress);

struct EffectCommand {
    const char* Button;     // "ToolButton2"; its click handler is Button + "Click"
    const char* ShortHint;  // "" when the button has no hint
    const char* LongHint;   // "" when the button has no hint
    const char* MenuItem;   // "Blur1"
    const char* Caption;    // "&Blur"
    const char* Shortcut;   // "Ctrl+L", or "" for none
    const char* StatusText; // status panel 3 while the routine runs
    const char* CliName;    // the rasto-cli apply operation
    const char* RoutineName;
    EffectMenu Menu;
    // A separator stands before this item in its menu and before this button on ToolBar2
    // (none before the first item of a menu).
    bool SeparatorBefore;
    EffectPlacement Placement;
    EffectVariant Variant;
    EffectRoutine Routine;
};

// Every row, in the order of ToolBar2.
extern const std::span<const EffectCommand> kEffectCommands;

// nullptr when no row has that name.
const EffectCommand* FindEffectByCliName(std::string_view name);
const EffectCommand* FindEffectByButton(std::string_view button);

// What a command does to the picture: runs the row's routine and puts the result into it
// (replace, or draw through the canvas). The picture changes only when the routine has succeeded;
// an error of the routine (Light or Dark on a picture with no rows) is thrown with the picture as
// it was.
//
// `spare` is a work bitmap the caller keeps from one command to the next (its contents do not
// matter): the routines that cannot work in place write into it, reusing its buffer while its size
// and format fit, and a replaced picture's buffer becomes the next spare. So a command holds at
// most the picture and one spare, and takes no fresh memory while the sizes stay. The form without
// a spare uses one of its own. `keep`, when given, receives a copy of the picture as it was (the
// undo snapshot), made in the routine's own pass where the routine works row by row; when the
// command fails its contents are undefined.
void ApplyEffect(const EffectCommand& command, Bitmap& picture, Bitmap& spare,
                 const EffectInputs& inputs, const Progress& progress = {}, Bitmap* keep = nullptr);
void ApplyEffect(const EffectCommand& command, Bitmap& picture, const EffectInputs& inputs,
                 const Progress& progress = {});

// The colour-depth commands, in the order of PopupMenu1 (the drop-down of ToolButton46).
struct DepthCommand {
    const char* MenuItem; // "N32bit1"; its click handler is MenuItem + "Click"
    const char* Caption;  // "32 bit"
    const char* CliName;  // "depth-32"
    PixelFormat Format;
};

inline constexpr std::array<DepthCommand, 7> kDepthCommands = {{
    {"N32bit1", "32 bit", "depth-32", PixelFormat::Bit32},
    {"N24bit1", "24 bit", "depth-24", PixelFormat::Bit24},
    {"N16bit1", "16 bit", "depth-16", PixelFormat::Bit16},
    {"N15bit1", "15 bit", "depth-15", PixelFormat::Bit15},
    {"N8bit1", "8 bit", "depth-8", PixelFormat::Bit8},
    {"N4bit1", "4 bit", "depth-4", PixelFormat::Bit4},
    {"N1bit1", "1 bit", "depth-1", PixelFormat::Bit1},
}};

inline constexpr const char* kDepthButton = "ToolButton46";
inline constexpr const char* kDepthHint = "Paleta Barw|Ustawia ile bitów kolorów ma zawierać pixel";
inline constexpr const char* kDepthPopupMenu = "PopupMenu1";

const DepthCommand* FindDepthByCliName(std::string_view name);

// "Wyczyść" in the "&Obraz" menu, below "&Obróć" and a separator; no button, no shortcut.
struct ClearCommand {
    const char* MenuItem;
    const char* Caption;
    const char* CliName;
};
inline constexpr ClearCommand kClearCommand = {"Wyczy1", "Wyczyść", "clear"};

// The pixels of a colour-depth command: converts to the format (the same format changes nothing;
// 8 bits take the halftone palette, 4 bits the 16-colour system palette, 1 bit black and white).
void SetColorDepth(Bitmap& picture, PixelFormat format);

// The picture of "Wyczyść": the same size in the device format, filled with the brush colour.
void ClearPicture(Bitmap& picture, TColor brushColor);

// The same two results built into `out`, leaving the picture as it is, for a caller that keeps
// the replaced picture (the step back). `out`'s memory serves again where it fits.
void ColorDepthInto(const Bitmap& picture, PixelFormat format, Bitmap& out);
void ClearInto(const Bitmap& picture, TColor brushColor, Bitmap& out);

} // namespace rasto
