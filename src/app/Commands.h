// The main window's commands as one table: every menu of the menu bar, submenu, menu item and tool
// button of TForm1, in the order of the menus and of each tool bar. The window builds its menus,
// bars, pictures and enabling from the rows, and every item, button and shortcut runs its row
// through one trigger, which applies the row's conditions before its handler.
//
// The window's own commands are written out here; the rows of the effects and of the colour
// depths come from the effect table (an effect's picture is named by its rasto-cli name) and those
// of the tools from the tool table. A new command is its handler and one row.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace rasto {

class TChild;
class TForm1;

// The menu an item stands in: Bar for a menu of the menu bar, None for a button alone.
enum class CommandMenu : std::uint8_t {
    None,
    Bar,
    File,    // "&Plik"
    Export,  // "&Plik" › "Eksport"
    Edit,    // "&Edycja"
    Image,   // "&Obraz"
    Rotate,  // "&Obraz" › "&Obróć"
    Effects, // "E&fekty"
    Tools,   // "&Narzędzia"
    Window,  // "&Okno"
    Help,    // "Po&moc"
    Depth,   // the drop-down of the colour-depth button
};
inline constexpr int kCommandMenuCount = static_cast<int>(CommandMenu::Depth) + 1;

enum class CommandBar : std::uint8_t {
    None,
    Main,    // ToolBar1
    Effects, // ToolBar2
    Tools,   // ToolBar3, vertical
};

// A separator before the row's item in its menu, before its button on its bar, or both; none
// stands before the first item of a menu or bar.
enum class Separator : std::uint8_t { None, Menu, Bar, Both };

// When a command can be chosen.
enum class Availability : std::uint8_t {
    Always,
    // Only while a document is open: disabled meanwhile, and a menu of the menu bar hidden.
    WithDocument,
    // Disabled at the start and then enabled by a rule of its own: the undo history (Cofnij,
    // Powtórz) or the clipboard timer (Kopiuj, Wklej, Wytnij).
    OwnRule,
};

struct Command {
    CommandMenu Menu;
    const char* Item; // object name of the menu item, or of the menu the row opens; "" for none
    CommandBar Bar;
    const char* Button; // object name of the tool button; "" for none
    const char* Caption;
    const char* Shortcut; // "Ctrl+N"; "" for none
    std::string Hint;     // "Short|Long" as Hint.h splits it; "" for none
    const char* Picture;  // resources/icons/<Picture>.svg; "" for none
    Separator Before;
    Availability Enabled;
    bool RefusedWhileRoutine; // does nothing while an effect routine runs
    CommandMenu Opens;        // the menu the row's item or button opens; None for a command
    // What the command runs: a handler of the frame, or one on the active document, which then
    // does nothing without one. Neither for a row that opens a menu.
    std::function<void(TForm1&)> OnFrame = nullptr;
    std::function<void(TForm1&, TChild&)> OnDocument = nullptr;
};

// Every row, in order.
std::span<const Command> Commands();

// The row whose item, menu or button has this object name; nullptr for none.
const Command* FindCommand(std::string_view objectName);

} // namespace rasto
