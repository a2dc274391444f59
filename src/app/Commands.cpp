/*
 * Builds the list of menu, button and shortcut rows once, on the first call of Commands(), and
 * keeps it for the rest of the run. MakeCommands writes the frame's own rows by hand and lets
 * EffectRow, DepthRow and ToolRow turn entries of their tables into rows of the same shape. The
 * order of appending is the order of the rows, so the generated ones stand between the Image rows
 * and the Window and Help rows. FindCommand searches that same list, so the pointer it returns
 * stays good as long as the list does.
 */
#include "Commands.h"

#include "MainWindow.h"
#include "effects/EffectCommands.h"
#include "tools/Tools.h"

#include <vector>

namespace rasto {

namespace {

using M = CommandMenu;
using B = CommandBar;
using S = Separator;
using A = Availability;

// Names the bare bool of the RefusedWhileRoutine column, so that a positional row reads kRefused
// or !kRefused instead of true or false.
constexpr bool kRefused = true;

// Both pointers must be non-null. "Nowy" and "Kliknij" give "Nowy|Kliknij"; an empty short hint
// gives an empty hint and drops the long one.
std::string JoinHint(const char* shortHint, const char* longHint) {
    if (!*shortHint) return {};
    // The first operand has to be a std::string: a const char* plus '|' would move the pointer
    // instead of joining text.
    return std::string(shortHint) + '|' + longHint;
}

// An effect's picture is named by its rasto-cli name.
Command EffectRow(const EffectCommand& e) {
    // The handler keeps a reference to the table's entry, not a copy, so the entry must outlive
    // the row. Passing a temporary here would leave the handler dangling.
    auto run = [&e](TForm1& form, TChild& child) { form.RunEffect(child, e); };
    // The values follow the field order of Command. The nullptr before `run` fills OnFrame, which
    // puts `run` in OnDocument. An entry whose menu is not Rotate goes to Effects, and
    // SeparatorBefore sets the separator in the menu and on the bar alike.
    return {e.Menu == EffectMenu::Rotate ? M::Rotate : M::Effects,
            e.MenuItem,
            B::Effects,
            e.Button,
            e.Caption,
            e.Shortcut,
            JoinHint(e.ShortHint, e.LongHint),
            e.CliName,
            e.SeparatorBefore ? S::Both : S::None,
            A::WithDocument,
            kRefused,
            M::None,
            nullptr,
            run};
}

// `index` must be a valid position in kDepthCommands, as nothing checks it here. The row can be
// Always available because the button that opens its drop-down is itself WithDocument.
Command DepthRow(int index) {
    const DepthCommand& d = kDepthCommands[static_cast<std::size_t>(index)];
    // Captured by value: the parameter is gone by the time the handler runs.
    auto run = [index](TForm1& form, TChild& child) { form.ColorDepthClick(child, index); };
    return {M::Depth, d.MenuItem, B::None,   "",       d.Caption, "",      "",
            "",       S::None,    A::Always, kRefused, M::None,   nullptr, run};
}

Command ToolRow(const ToolInfo& t) {
    // Only the id is copied into the handler. It takes the frame alone, so `run` fills OnFrame and
    // OnDocument keeps its null default.
    auto run = [id = t.Id](TForm1& form) { form.SelectTool(id); };
    return {M::Tools,
            t.MenuItem,
            B::Tools,
            t.Button,
            t.Caption,
            "",
            JoinHint(t.ShortHint, t.LongHint),
            t.Picture,
            S::None,
            A::WithDocument,
            !kRefused,
            M::None,
            run};
}

std::vector<Command> MakeCommands() {
    // A row that opens a menu stops after the menu opened, which leaves both handlers null. A
    // frame handler comes next; a document handler needs a nullptr in front of it to skip OnFrame,
    // as in the row of "Zapisz1".
    std::vector<Command> rows = {
        // menu, item, bar, button, caption, shortcut, hint, picture, separator before,
        // availability, refused while a routine runs, menu opened, handler
        {M::Bar, "Plik1", B::None, "", "&Plik", "", "", "", S::None, A::Always, !kRefused, M::File},
        {M::Bar, "Edycja1", B::None, "", "&Edycja", "", "", "", S::None, A::Always, !kRefused,
         M::Edit},
        {M::Bar, "Obraz1", B::None, "", "&Obraz", "", "", "", S::None, A::WithDocument, !kRefused,
         M::Image},
        {M::Bar, "Efekty1", B::None, "", "E&fekty", "", "", "", S::None, A::WithDocument, !kRefused,
         M::Effects},
        {M::Bar, "Narzdzia1", B::None, "", "&Narzędzia", "", "", "", S::None, A::WithDocument,
         !kRefused, M::Tools},
        {M::Bar, "Okno1", B::None, "", "&Okno", "", "", "", S::None, A::WithDocument, !kRefused,
         M::Window},
        {M::Bar, "Pomoc1", B::None, "", "Po&moc", "", "", "", S::None, A::Always, !kRefused,
         M::Help},

        {M::File, "Nowy1", B::Main, "ToolButton1", "&Nowy", "Ctrl+N",
         "Nowy|Kliknij aby utworzyć nowy obrazek ", "new", S::None, A::Always, kRefused, M::None,
         &TForm1::ToolButton1Click},
        {M::File, "Otwrz1", B::Main, "ToolButton3", "&Otwórz", "Ctrl+O",
         "Otwórz|Kliknij aby otworzyć istniejący obrazek", "open", S::Menu, A::Always, kRefused,
         M::None, &TForm1::ToolButton3Click},
        {M::File, "Zapisz1", B::Main, "ToolButton15", "&Zapisz", "Ctrl+S",
         "Zapisz|Kliknij aby zapisać aktualny obrazek", "save", S::Menu, A::WithDocument, kRefused,
         M::None, nullptr, &TForm1::ToolButton15Click},
        {M::File, "Zapiszjako1", B::None, "", "Zapisz jako...", "", "", "save-as", S::None,
         A::WithDocument, kRefused, M::None, nullptr, &TForm1::Zapiszjako1Click},
        {M::File, "Eksportuj1", B::None, "", "Eksport", "", "", "export", S::Menu, A::WithDocument,
         !kRefused, M::Export},
        {M::Export, "DoJPEGFile1", B::None, "", "Optymalizator JPEG", "", "", "export", S::None,
         A::Always, kRefused, M::None, nullptr, &TForm1::DoJPEGFile1Click},
        {M::File, "Drukuj1", B::Main, "ToolButton17", "&Drukuj...", "Ctrl+P",
         "Drukuj|Kliknij aby wydrukować aktualny obrazek", "print", S::Both, A::WithDocument,
         kRefused, M::None, nullptr, &TForm1::ToolButton17Click},
        // Closing waits for a running routine itself (closeEvent).
        {M::File, "Zamknij1", B::None, "", "Za&mknij", "Alt+F4", "", "close", S::Menu, A::Always,
         !kRefused, M::None, &TForm1::Zamknij1Click},

        {M::Edit, "Cofnij1", B::Main, "ToolButton20", "Cofnij", "Ctrl+Z",
         "Cofnij|Cofa ostatnią operację", "undo", S::Bar, A::OwnRule, kRefused, M::None, nullptr,
         &TForm1::ToolButton20Click},
        {M::Edit, "Powtrz1", B::Main, "ToolButton23", "Powtórz", "Ctrl+Y",
         "Powtórz|Powtarza cofniętą operację", "redo", S::None, A::OwnRule, kRefused, M::None,
         nullptr, &TForm1::ToolButton23Click},
        {M::Edit, "Kopiuj1", B::Main, "ToolButton19", "&Kopiuj", "Ctrl+C",
         "Kopiuj|Kopiuje obrazek do schowka", "copy", S::Both, A::OwnRule, kRefused, M::None,
         nullptr, &TForm1::ToolButton19Click},
        {M::Edit, "Wklej1", B::Main, "ToolButton21", "&Wklej", "Ctrl+V",
         "Wklej|Wkleja obrazek ze schowka", "paste", S::None, A::OwnRule, kRefused, M::None,
         &TForm1::ToolButton21Click},
        {M::Edit, "Wytnij1", B::Main, "ToolButton47", "Wy&tnij", "Ctrl+X",
         "Wytnij|Wycina obrazek do schowka", "cut", S::None, A::OwnRule, kRefused, M::None, nullptr,
         &TForm1::ToolButton47Click},

        {M::Image, "Obr1", B::None, "", "&Obróć", "", "", "rotate-right", S::None, A::Always,
         !kRefused, M::Rotate},
        {M::Image, kClearCommand.MenuItem, B::None, "", kClearCommand.Caption, "", "", "clear",
         S::Menu, A::Always, kRefused, M::None, nullptr, &TForm1::Wyczy1Click},
    };
    // The loop variable must stay a reference, because EffectRow's handler refers to the entry
    // itself.
    for (const EffectCommand& e : kEffectCommands) rows.push_back(EffectRow(e));
    // The colour-depth button has no menu item: its drop-down holds the depths.
    rows.push_back({M::None, kDepthPopupMenu, B::Effects, kDepthButton, "", "", kDepthHint,
                    "color-depth", S::Bar, A::WithDocument, !kRefused, M::Depth});
    for (int i = 0; i < static_cast<int>(kDepthCommands.size()); ++i) rows.push_back(DepthRow(i));
    for (const ToolInfo& t : Tools()) rows.push_back(ToolRow(t));
    // Kept apart from the first list so that these rows can be appended after the generated ones;
    // this also puts the help buttons last on the main bar.
    const std::vector<Command> windowAndHelp = {
        {M::Window, "Ssiadujco1", B::None, "", "&Sąsiadująco", "", "", "tile", S::None, A::Always,
         !kRefused, M::None, &TForm1::Ssiadujco1Click},
        {M::Window, "Kaskada1", B::None, "", "&Kaskada", "", "", "cascade", S::None, A::Always,
         !kRefused, M::None, &TForm1::Kaskada1Click},
        {M::Window, "Uporzdkuj1", B::None, "", "&Uporządkuj", "", "", "arrange", S::None, A::Always,
         !kRefused, M::None, &TForm1::Uporzdkuj1Click},

        {M::Help, "Tematypomocy1", B::Main, "ToolButton49", "Te&maty pomocy", "F1",
         "Pomoc|Kliknij aby uzyskać pomoc", "help", S::Bar, A::Always, !kRefused, M::None,
         &TForm1::Tematypomocy1Click},
        {M::Help, "OProgramie1", B::Main, "ToolButton50", "&O Programie...", "Alt+O",
         "O Programie...|Kliknij aby dowiedzieć się więcej o programie Rasto", "about", S::Menu,
         A::Always, !kRefused, M::None, &TForm1::OProgramie1Click},
    };
    rows.insert(rows.end(), windowAndHelp.begin(), windowAndHelp.end());
    return rows;
}

} // namespace

std::span<const Command> Commands() {
    // Never changed after it is built, so spans and row pointers handed out stay valid.
    static const std::vector<Command> rows = MakeCommands();
    return rows;
}

// Compares whole names and returns the first match: "Nowy1" and "ToolButton1" both find the row of
// "&Nowy", while "ToolButton1" does not match "ToolButton15".
const Command* FindCommand(std::string_view objectName) {
    // Rows without a button hold "" there, so an empty name would otherwise match the very first
    // row, "Plik1".
    if (objectName.empty()) return nullptr;
    for (const Command& c : Commands())
        if (objectName == c.Item || objectName == c.Button) return &c;
    return nullptr;
}

} // namespace rasto
