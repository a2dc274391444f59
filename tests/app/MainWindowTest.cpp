// The main window: commands, bars, enabling, status bar, hints, palette, swatches, panels, closing.
#include "ShellFixture.h"

#include "app/Cursors.h"
#include "app/PalettePicture.h"
#include "effects/EffectCommands.h"
#include "ui/ALStatusBar.h"
#include "ui/OImg.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>
#include <optional>

using namespace rasto;

namespace {

// Captions in order, "-" for a separator, as the menu lays them out when it opens: an item or a
// separator it hides (a separator at either end or after another collapses) has no place.
QStringList Describe(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (menu->actionGeometry(a).isEmpty()) continue;
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

// Button names in order, "|" for a separator.
QStringList Describe(const QToolBar* bar) {
    QStringList out;
    // An action for which the bar has no widget adds nothing, so it shows up as a list shorter
    // than the one in kBars.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("|");
        else if (QWidget* w = bar->widgetForAction(a))
            out << w->objectName();
    }
    return out;
}

// Empty parts are dropped, so a doubled or trailing comma adds no entry. A caption that itself
// holds a comma cannot be written in these tables.
QStringList Split(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

struct MenuCase {
    const char* Menu;
    // Captions are written with their "&" mnemonic marks, and "-" stands for a separator, as
    // Describe() returns them.
    const char* Items; // comma-separated
};

// Captions are compared letter for letter with the running menus. Long lists are split into
// adjacent literals, which join with nothing between them, so each piece except the last must end
// in its own comma; otherwise two captions would fuse into one.
const MenuCase kMenus[] = {
    {"Plik1", "&Nowy,-,&Otwórz,-,&Zapisz,Zapisz jako...,-,Eksport,-,&Drukuj...,-,Za&mknij"},
    {"Eksportuj1", "Optymalizator JPEG"},
    {"Edycja1", "Cofnij,Powtórz,-,&Kopiuj,&Wklej,Wy&tnij"},
    {"Obraz1", "&Obróć,-,Wyczyść"},
    {"Obr1", "W &lewo o 90 sopni,W pra&wo o 90 sopni"},
    {"Efekty1", "&Blur,Blur &More,-,Noise,-,&Light,&Dark,-,&Negatyw,-,Usuń &czerwień,Usuń &zieleń,"
                "Usuń niebie&ski,-,&Odbicie lustrzane w Pionie,Odbic&ie lustrzane w Poziomie,-,"
                "St&ary Telewizor,-,Poziome linie,Pionowe linie"},
    {"Narzdzia1", "Nic  [:-)],Ucinanie,Lupa,Pędzel,Ołówek,Aerograf,Wypełnianie,Gumka,"
                  "Pobierz kolor,Tekst,Koło lub Elipsa,Kwadrat lub Prostokąt,Kulka [Czano Biała],"
                  "Kulka [Dowolne kolory]"},
    {"Okno1", "&Sąsiadująco,&Kaskada,&Uporządkuj"},
    {"Pomoc1", "Te&maty pomocy,-,&O Programie..."},
    {"PopupMenu1", "32 bit,24 bit,16 bit,15 bit,8 bit,4 bit,1 bit"},
};

struct BarCase {
    const char* Bar;
    const char* Buttons;
};

// Buttons are given by object name and in visual order. A "|" is an entry like the others and
// needs a comma on both sides.
const BarCase kBars[] = {
    {"ToolBar1",
     "ToolButton1,ToolButton3,ToolButton15,|,ToolButton17,|,ToolButton20,ToolButton23,|,"
     "ToolButton19,ToolButton21,ToolButton47,|,ToolButton49,ToolButton50"},
    {"ToolBar2", "ToolButton2,ToolButton24,|,ToolButton51,|,ToolButton26,ToolButton27,|,"
                 "ToolButton28,|,ToolButton31,ToolButton32,ToolButton33,|,ToolButton35,"
                 "ToolButton36,|,ToolButton38,|,ToolButton40,ToolButton41,|,ToolButton54,"
                 "ToolButton55,|,ToolButton46"},
    {"ToolBar3", "ToolButton4,ToolButton44,ToolButton10,ToolButton5,ToolButton6,ToolButton14,"
                 "ToolButton7,ToolButton9,ToolButton11,ToolButton13,ToolButton8,ToolButton12,"
                 "ToolButton43,ToolButton45"},
};

// Short is compared with the button's tool tip and Long with its status tip, the text that fills
// the status bar while the mouse is over the button.
struct HintCase {
    const char* Button;
    const char* Short;
    const char* Long;
};

// Spaces count: the long hint of ToolButton1 ends in one, and the hover test further down expects
// the same text with it.
const HintCase kHints[] = {
    {"ToolButton1", "Nowy", "Kliknij aby utworzyć nowy obrazek "},
    {"ToolButton3", "Otwórz", "Kliknij aby otworzyć istniejący obrazek"},
    {"ToolButton15", "Zapisz", "Kliknij aby zapisać aktualny obrazek"},
    {"ToolButton17", "Drukuj", "Kliknij aby wydrukować aktualny obrazek"},
    {"ToolButton20", "Cofnij", "Cofa ostatnią operację"},
    {"ToolButton23", "Powtórz", "Powtarza cofniętą operację"},
    {"ToolButton19", "Kopiuj", "Kopiuje obrazek do schowka"},
    {"ToolButton21", "Wklej", "Wkleja obrazek ze schowka"},
    {"ToolButton47", "Wytnij", "Wycina obrazek do schowka"},
    {"ToolButton49", "Pomoc", "Kliknij aby uzyskać pomoc"},
    {"ToolButton50", "O Programie...", "Kliknij aby dowiedzieć się więcej o programie Rasto"},
    {"ToolButton2", "Blur", "Lekkie rozmycie"},
    {"ToolButton51", "Noise", "Efekt \"Noise\""},
    {"ToolButton41", "Obrót w prawo o 90 stopni", "Obrót w prawo o 90 stopni"},
    {"ToolButton46", "Paleta Barw", "Ustawia ile bitów kolorów ma zawierać pixel"},
    {"ToolButton4", "Strzałka", "Strzałka"},
    {"ToolButton44", "Utnij", "Ucina niezaznaczony fragment"},
    {"ToolButton43", "Kulka [Biało czarna]", "Kulka [Biało czarna]"},
    {"ToolButton54", "", ""},
    {"ToolButton55", "", ""},
};

struct ShortcutCase {
    const char* Item;
    const char* Keys;
};

// This must stay the complete list of shortcuts in the window. ShortcutsBelongToTheirItemsOnly
// compares its 14 rows with the number of actions that have a shortcut, so a new shortcut needs a
// row here.
const ShortcutCase kShortcuts[] = {
    {"Nowy1", "Ctrl+N"},     {"Otwrz1", "Ctrl+O"},     {"Zapisz1", "Ctrl+S"}, {"Drukuj1", "Ctrl+P"},
    {"Zamknij1", "Alt+F4"},  {"Cofnij1", "Ctrl+Z"},    {"Powtrz1", "Ctrl+Y"}, {"Kopiuj1", "Ctrl+C"},
    {"Wklej1", "Ctrl+V"},    {"Wytnij1", "Ctrl+X"},    {"Light1", "Ctrl+L"},  {"Dark1", "Ctrl+D"},
    {"Tematypomocy1", "F1"}, {"OProgramie1", "Alt+O"},
};

} // namespace

TEST_F(ShellTest, MenusHoldEveryItemInOrderWithSeparators) {
    QStringList bar;
    // The menu bar's actions are read directly, so menus hidden for want of a document are still
    // listed. Describe(), used for the menus below, leaves out hidden items.
    for (QAction* a : Form->menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar, Split("&Plik,&Edycja,&Obraz,E&fekty,&Narzędzia,&Okno,Po&moc"));
    for (const MenuCase& c : kMenus) {
        auto* menu = Form->findChild<QMenu*>(QLatin1String(c.Menu));
        ASSERT_NE(menu, nullptr) << c.Menu;
        EXPECT_EQ(Describe(menu), Split(c.Items)) << c.Menu;
    }
}

TEST_F(ShellTest, ToolBarsHoldEveryButtonInOrderWithSeparators) {
    for (const BarCase& c : kBars) {
        auto* bar = Form->findChild<QToolBar*>(QLatin1String(c.Bar));
        ASSERT_NE(bar, nullptr) << c.Bar;
        EXPECT_EQ(Describe(bar), Split(c.Buttons)) << c.Bar;
    }
    // The two horizontal bars need no such check, but the tool buttons stand in a column. The name
    // list alone would not show a bar turned the wrong way.
    EXPECT_EQ(Find<QToolBar>("ToolBar3")->orientation(), Qt::Vertical);
    // Both sides must be the same QMenu object; a second menu with equal captions would fail here.
    EXPECT_EQ(Button("ToolButton46")->menu(), Menu("PopupMenu1"));
}

// A button and its menu item are one command: the button shows the item's action, so a click
// on either runs the same handler and disabling the command greys both.
TEST_F(ShellTest, EachButtonShowsTheActionOfItsMenuItem) {
    std::vector<std::pair<std::string, std::string>> twins = {
        {"ToolButton1", "Nowy1"},        {"ToolButton3", "Otwrz1"},
        {"ToolButton15", "Zapisz1"},     {"ToolButton17", "Drukuj1"},
        {"ToolButton20", "Cofnij1"},     {"ToolButton23", "Powtrz1"},
        {"ToolButton19", "Kopiuj1"},     {"ToolButton21", "Wklej1"},
        {"ToolButton47", "Wytnij1"},     {"ToolButton49", "Tematypomocy1"},
        {"ToolButton50", "OProgramie1"},
    };
    // The effect pairs come from the table the application itself uses, so an effect added there
    // is checked without a change to this test.
    for (const EffectCommand& row : kEffectCommands) twins.emplace_back(row.Button, row.MenuItem);
    for (const auto& [button, item] : twins) {
        QToolButton* b = Button(button.c_str());
        QAction* a = Item(item.c_str());
        ASSERT_NE(b, nullptr) << button;
        ASSERT_NE(a, nullptr) << item;
        EXPECT_EQ(b->defaultAction(), a) << button;
        // Starting with on and then going off and on again shows that the button follows in both
        // directions, whatever state the action was in before. The action is left enabled.
        for (bool on : {true, false, true}) {
            a->setEnabled(on);
            EXPECT_EQ(b->isEnabled(), on) << button;
        }
    }
}

TEST_F(ShellTest, ButtonsCarryTheirShortAndLongHints) {
    for (const HintCase& c : kHints) {
        QToolButton* b = Button(c.Button);
        ASSERT_NE(b, nullptr) << c.Button;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.Short)) << c.Button;
        EXPECT_EQ(b->statusTip(), QString::fromUtf8(c.Long)) << c.Button;
    }
}

TEST_F(ShellTest, ShortcutsBelongToTheirItemsOnly) {
    for (const ShortcutCase& c : kShortcuts) {
        QAction* a = Item(c.Item);
        ASSERT_NE(a, nullptr) << c.Item;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.Keys))) << c.Item;
    }
    // The loop above finds missing or wrong shortcuts; this count finds extra ones on actions the
    // table does not name. A button that shows a menu item's action shares that action and is not
    // counted twice.
    int withShortcut = 0;
    for (QAction* a : Form->findChildren<QAction*>())
        if (!a->shortcut().isEmpty()) ++withShortcut;
    EXPECT_EQ(withShortcut, static_cast<int>(std::size(kShortcuts)));
}

TEST_F(ShellTest, CaptionIsTheApplicationTitle) {
    EXPECT_EQ(Form->windowTitle(), TForm1::AppTitle());
    // Only the start of the title is fixed here. Other tests compare captions with AppTitle()
    // itself, so they follow a change of the text.
    EXPECT_TRUE(TForm1::AppTitle().startsWith(QStringLiteral("Rasto 0.2 \"beta\" by ")));
    EXPECT_EQ(ClientArea->background().color(), QColor(128, 128, 128));
}

// ---- the enabling table -----------------------------------------------------------------------

namespace {

// These two stand on ToolBar1 among buttons that follow other rules, so they are named one by one.
// The buttons of ToolBar2 and ToolBar3 are swept as whole bars in ExpectDocumentCommands().
const char* const kDocumentButtons[] = {"ToolButton15", "ToolButton17"};
const char* const kDocumentItems[] = {"Zapisz1", "Zapiszjako1", "Drukuj1"};
const char* const kDocumentMenus[] = {"Obraz1", "Efekty1", "Narzdzia1", "Okno1"};
const char* const kAlwaysItems[] = {"Nowy1", "Otwrz1", "Zamknij1", "Tematypomocy1", "OProgramie1"};

} // namespace

// Holds the three groups of commands that switch separately: those that need a document, Copy and
// Cut, and Undo and Redo. A test changes the state, then states what it expects of each group.
// Since the groups have their own helpers, a test can show that one changed while another did not.
class EnablingTest : public ShellTest {
protected:
    void ExpectDocumentCommands(bool on) {
        for (const char* b : kDocumentButtons) EXPECT_EQ(Button(b)->isEnabled(), on) << b;
        for (const char* i : kDocumentItems) EXPECT_EQ(Item(i)->isEnabled(), on) << i;
        // The export submenu is greyed but stays in view, so its enabled flag is read; the
        // top-level menus in the next loop are hidden outright, so there it is visibility.
        EXPECT_EQ(Menu("Eksportuj1")->menuAction()->isEnabled(), on);
        for (const char* m : kDocumentMenus)
            EXPECT_EQ(Form->findChild<QMenu*>(QLatin1String(m))->menuAction()->isVisible(), on)
                << m;
        // Only direct children whose name starts with "ToolButton" count. A QToolBar also owns a
        // button of its own for items that do not fit, and that one does not follow the document.
        for (QToolBar* bar : {Find<QToolBar>("ToolBar2"), Find<QToolBar>("ToolBar3")})
            for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
                if (b->objectName().startsWith(QStringLiteral("ToolButton"))) {
                    EXPECT_EQ(b->isEnabled(), on) << b->objectName().toStdString();
                }
        // Checked in both states: these commands must work with and without a document, so on
        // plays no part.
        for (const char* i : kAlwaysItems) EXPECT_TRUE(Item(i)->isEnabled()) << i;
        for (const char* b : {"ToolButton1", "ToolButton3", "ToolButton49", "ToolButton50"})
            EXPECT_TRUE(Button(b)->isEnabled()) << b;
    }
    // Kept apart from the document commands because Copy and Cut change only when Timer1Timer()
    // runs. Right after New() they are still off, and a test has to call the handler before it
    // expects the new state.
    void ExpectCopyCut(bool on) {
        for (const char* b : {"ToolButton19", "ToolButton47"})
            EXPECT_EQ(Button(b)->isEnabled(), on);
        for (const char* i : {"Kopiuj1", "Wytnij1"}) EXPECT_EQ(Item(i)->isEnabled(), on);
    }
    // Undo and redo are separate arguments because one can be available without the other. The
    // button and the menu item are both read, so a state set on just one of them is caught.
    void ExpectUndoRedo(bool undo, bool redo) {
        EXPECT_EQ(Button("ToolButton20")->isEnabled(), undo);
        EXPECT_EQ(Item("Cofnij1")->isEnabled(), undo);
        EXPECT_EQ(Button("ToolButton23")->isEnabled(), redo);
        EXPECT_EQ(Item("Powtrz1")->isEnabled(), redo);
    }
};

TEST_F(EnablingTest, AtStartOnlyTheCommandsWithoutADocumentWork) {
    ExpectDocumentCommands(false);
    ExpectCopyCut(false);
    ExpectUndoRedo(false, false);
    EXPECT_FALSE(Button("ToolButton21")->isEnabled());
    EXPECT_TRUE(Button("ToolButton4")->isChecked());
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlArrow);
    EXPECT_FALSE(PenSize->isVisible());
    EXPECT_FALSE(ElipRect->isVisible());
}

TEST_F(EnablingTest, FirstDocumentEnablesAndLastCloseResets) {
    TChild* a = New(10, 10);
    ExpectDocumentCommands(true);
    ExpectCopyCut(false); // the timer decides
    Form->Timer1Timer();
    ExpectCopyCut(true);
    TChild* b = New(5, 5);
    ExpectDocumentCommands(true);

    // A modified document would ask before closing; clearing the flag keeps the scripted dialogs
    // out of this test.
    b->Modified = false;
    ASSERT_TRUE(b->close());
    Settle();
    ExpectDocumentCommands(true); // one of two closed: nothing changes
    Form->Timer1Timer();
    ExpectCopyCut(true);

    // Some tool state the reset must undo.
    Form->SetCurrentTool(ToolId::tlFill);
    // SetCurrentTool() and the checked button are set separately here, and the reset has to
    // restore both: the arrow as the current tool and ToolButton4 as the checked button.
    Button("ToolButton7")->setChecked(true);
    PenSize->show();
    Form->SetPanelText(1, QStringLiteral("3 x 4"));
    a->Modified = false;
    ASSERT_TRUE(a->close());
    Settle();
    EXPECT_EQ(Form->DocumentCount(), 0);
    ExpectDocumentCommands(false);
    ExpectUndoRedo(false, false);
    EXPECT_TRUE(Button("ToolButton4")->isChecked());
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlArrow);
    EXPECT_FALSE(PenSize->isVisible());
    EXPECT_EQ(Form->PanelText(1), QString());
    EXPECT_EQ(Form->PanelText(2), QString());
    // The reset after the last close is checked above without a tick. Copy and Cut are the
    // exception, and are read only after the handler has run again.
    Form->Timer1Timer();
    ExpectCopyCut(false);
}

TEST_F(EnablingTest, RealTimerDisablesCopyWithinHalfASecondOfTheLastClose) {
    // The half second is the timer's period; the waits below are generous so that a loaded
    // machine running many tests at once does not fail them.
    EXPECT_EQ(Timer1->interval(), 500);
    EXPECT_TRUE(Timer1->isActive());
    TChild* a = New(3, 3);
    // The macro keeps the event loop running and returns as soon as the condition holds, so the
    // 5000 ms are spent only on failure. Nothing in this test calls Timer1Timer() itself.
    QTRY_VERIFY_WITH_TIMEOUT(Button("ToolButton19")->isEnabled(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(Form->PanelText(4), QStringLiteral("Modified"), 5000);
    a->Modified = false;
    a->close();
    QTRY_VERIFY_WITH_TIMEOUT(!Button("ToolButton19")->isEnabled(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(Form->PanelText(5), QString(), 5000);
}

TEST_F(EnablingTest, ShortcutsOfDocumentCommandsDoNothingWithoutADocument) {
    // Qt delivers shortcuts only in the active window. Without this the key clicks would do
    // nothing for the wrong reason and the test would prove little.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(Form.get(), Qt::Key_D, Qt::ControlModifier);
    // The commands themselves stop when no document is open, enabled or not.
    for (const char* item : {"Cofnij1", "Powtrz1", "Wyczy1", "N32bit1", "Zapisz1", "Zapiszjako1"})
        Trigger(item);
    // No command may make a document, leave an undo step or report an error; doing nothing has to
    // be silent.
    EXPECT_EQ(Form->DocumentCount(), 0);
    ExpectUndoRedo(false, false);
    EXPECT_TRUE(Dialogs.Errors.empty());
}

// No document is open here, which separates Paste from Copy and Cut: an image on the clipboard is
// enough to enable it. The clipboard is looked at when the timer handler runs, so each change is
// followed by a call to it.
TEST_F(EnablingTest, PasteFollowsTheClipboardOnly) {
    QApplication::clipboard()->setText(QStringLiteral("text"));
    Form->Timer1Timer();
    EXPECT_FALSE(Button("ToolButton21")->isEnabled());
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QApplication::clipboard()->setImage(img);
    Form->Timer1Timer();
    EXPECT_TRUE(Button("ToolButton21")->isEnabled());
    EXPECT_TRUE(Item("Wklej1")->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("again text"));
    Form->Timer1Timer();
    EXPECT_FALSE(Item("Wklej1")->isEnabled());
}

// ---- status bar -------------------------------------------------------------------------------

TEST_F(ShellTest, StatusPanelsFollowTheActiveDocument) {
    EXPECT_EQ(StatusBar->kPanelWidths, (std::array<int, 6>{300, 80, 40, 150, 50, 50}));
    TChild* a = New(200, 100);
    // The zoom panel is right as soon as the document opens. Panels 4 and 5 are checked only after
    // the timer handler, which fills in the modified mark and the picture size.
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("100%"));
    Form->Timer1Timer();
    EXPECT_EQ(Form->PanelText(4), QStringLiteral("Modified"));
    EXPECT_EQ(Form->PanelText(5), QStringLiteral("Obraz: [X: 200px, Y: 100px]"));
    a->Modified = false;
    Form->Timer1Timer();
    EXPECT_EQ(Form->PanelText(4), QString());

    TChild* b = New(7, 9);
    // Edit1 is the zoom as text with a decimal comma, so "2,5" shows as 250%. Setting it does not
    // touch the status bar; switching to a and back to b makes the bar read it again.
    b->Edit1 = QStringLiteral("2,5");
    ClientArea->setActiveSubWindow(a);
    ClientArea->setActiveSubWindow(b);
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("250%"));
    Form->Timer1Timer();
    EXPECT_EQ(Form->PanelText(5), QStringLiteral("Obraz: [X: 7px, Y: 9px]"));
    EXPECT_EQ(Form->PanelText(4), QStringLiteral("Modified"));
    EXPECT_EQ(Form->PanelText(0), QString());
}

TEST_F(ShellTest, PointerPositionGoesThroughTheZoomAndLeavingResetsIt) {
    TChild* c = New(20, 20);
    c->Edit1 = QStringLiteral("2,0");
    // Edit1 alone changes only the text. These calls bring the image widget to the new zoom, so
    // that the mouse position below falls on an enlarged picture.
    c->SizeImageToZoom();
    c->FormResize();
    // 7 / 2 = 3.5 rounds to 4, 5 / 2 = 2.5 to 2.
    QTest::mouseMove(c->Image, QPoint(7, 5));
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("4 x 2"));
    // Fills the colour readout first, so that the leave call has something to clear. Leaving the
    // picture must reset the readout as well as the position.
    Form->Palette1MouseMove(QPoint(61, 3));
    c->ImageMouseLeave();
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("-- x --"));
    EXPECT_EQ(RValue->text(), QStringLiteral("--"));
    EXPECT_EQ(AColorPanel->palette().color(QPalette::Window), QColor(128, 128, 128));
}

TEST_F(ShellTest, HintOfAButtonUnderTheMouseFillsTheWholeBar) {
    New(4, 4);
    // Puts the mouse over a place without a hint, so that the move onto the button counts as
    // entering it.
    QTest::mouseMove(ClientArea, QPoint(50, 50));
    EXPECT_FALSE(Form->SimplePanel());
    QTest::mouseMove(Button("ToolButton2"));
    EXPECT_TRUE(Form->SimplePanel());
    EXPECT_EQ(Form->SimpleText(), QStringLiteral("Lekkie rozmycie"));
    QTest::mouseMove(Button("ToolButton54")); // no hint: the panels come back
    EXPECT_FALSE(Form->SimplePanel());
    QTest::mouseMove(Button("ToolButton1"));
    EXPECT_EQ(Form->SimpleText(), QStringLiteral("Kliknij aby utworzyć nowy obrazek "));
    QTest::mouseMove(ClientArea, QPoint(60, 60));
    EXPECT_FALSE(Form->SimplePanel());
    EXPECT_TRUE(StatusBar->Panel(5)->isVisible());
}

TEST_F(ShellTest, AppHintSwitchesBetweenOneTextAndSixPanels) {
    // The panel texts must survive while the single text covers them: this one is read back after
    // the bar returns to panels.
    Form->SetPanelText(3, QStringLiteral("kept"));
    Form->AppHint(QStringLiteral("long part"));
    EXPECT_TRUE(Form->SimplePanel());
    EXPECT_EQ(Form->SimpleText(), QStringLiteral("long part"));
    Form->AppHint(QString());
    EXPECT_FALSE(Form->SimplePanel());
    EXPECT_EQ(Form->PanelText(3), QStringLiteral("kept"));
}

// ---- palette and swatches ---------------------------------------------------------------------

TEST_F(ShellTest, PaletteReadoutShowsThePixelUnderTheMouse) {
    // The palette is 62 pixels wide, so its columns run from 0 to 61. Column 0 gives black and
    // column 61 gives white, while the middle column 31 gives the full colour.
    QTest::mouseMove(Palette1, QPoint(0, 40));
    EXPECT_EQ(RValue->text(), QStringLiteral("0"));
    EXPECT_EQ(GValue->text(), QStringLiteral("0"));
    EXPECT_EQ(BValue->text(), QStringLiteral("0"));
    QTest::mouseMove(Palette1, QPoint(61, 80));
    EXPECT_EQ(RValue->text(), QStringLiteral("255"));
    EXPECT_EQ(BValue->text(), QStringLiteral("255"));
    // Red at the top, fully saturated in the middle column.
    QTest::mouseMove(Palette1, QPoint(31, 0));
    EXPECT_EQ(RValue->text(), QStringLiteral("255"));
    EXPECT_EQ(GValue->text(), QStringLiteral("0"));
    // The expected colour comes from the function behind the palette, so this check compares the
    // preview panel with that function and not with fixed numbers.
    const TColor c = PaletteColor(31, 0);
    EXPECT_EQ(AColorPanel->palette().color(QPalette::Window),
              QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    QTest::mouseMove(ClientArea, QPoint(5, 5));
    EXPECT_EQ(RValue->text(), QStringLiteral("--"));
    EXPECT_EQ(GValue->text(), QStringLiteral("--"));
    EXPECT_EQ(AColorPanel->palette().color(QPalette::Window), QColor(128, 128, 128));
}

TEST_F(ShellTest, PaletteButtonsSetPenBrushOrNothing) {
    TChild* c = New(4, 4);
    const QPoint at(31, 0);
    const TColor red = PaletteColor(31, 0);
    // The middle button picks nothing, so both colours keep their starting values. The left button
    // sets the pen and the right one the brush, in the swatch and in the open document's picture.
    QTest::mouseClick(Palette1, Qt::MiddleButton, {}, at);
    EXPECT_EQ(Form->CurrentPenColor(), clBlack);
    EXPECT_EQ(Form->CurrentBrushColor(), clWhite);
    QTest::mouseClick(Palette1, Qt::RightButton, {}, at);
    EXPECT_EQ(Form->CurrentPenColor(), clBlack);
    EXPECT_EQ(Form->CurrentBrushColor(), red);
    EXPECT_EQ(c->Picture().State().Brush.Color, red);
    EXPECT_EQ(c->Picture().State().Pen.Color, clBlack);
    QTest::mouseClick(Palette1, Qt::LeftButton, {}, QPoint(0, 1)); // (0, 0) means the centre
    EXPECT_EQ(Form->CurrentPenColor(), clBlack);
    QTest::mouseClick(Palette1, Qt::LeftButton, {}, QPoint(61, 0));
    EXPECT_EQ(Form->CurrentPenColor(), clWhite);
    EXPECT_EQ(c->Picture().State().Pen.Color, clWhite);
    EXPECT_EQ(PenColor->palette().color(QPalette::Window), QColor(255, 255, 255));
}

TEST_F(ShellTest, SwatchColourDialogStartsAtTheLastChosenColour) {
    TChild* c = New(4, 4);
    // Three answers for three double clicks: red for the pen, a cancel, then lime for the brush.
    Dialogs.Colors = {clRed, std::nullopt, clLime};
    QTest::mouseDClick(PenColor, Qt::LeftButton);
    EXPECT_EQ(Form->CurrentPenColor(), clRed);
    EXPECT_EQ(c->Picture().State().Pen.Color, clRed);
    QTest::mouseDClick(BrushColor, Qt::LeftButton); // cancelled
    EXPECT_EQ(Form->CurrentBrushColor(), clWhite);
    QTest::mouseDClick(BrushColor, Qt::LeftButton);
    EXPECT_EQ(Form->CurrentBrushColor(), clLime);
    EXPECT_EQ(Form->CurrentPenColor(), clRed);
    // The starting colour is shared by both swatches. The first dialog starts at silver; red is
    // then chosen for the pen, so the brush dialog starts at red. The cancel changes nothing, so
    // the third starts at red again. Lime would show only in a fourth.
    EXPECT_EQ(Dialogs.ColorStarts, (std::vector<TColor>{clSilver, clRed, clRed}));
}

TEST_F(ShellTest, SwatchesWithoutADocumentChangeOnlyTheSwatch) {
    Form->SetPenColor(clBlue);
    Form->SetBrushColor(clYellow);
    TChild* c = New(2, 2);
    // A new document draws with its own fresh pen and brush.
    EXPECT_EQ(c->Picture().State().Pen.Color, clBlack);
    EXPECT_EQ(c->Picture().State().Brush.Color, clWhite);
    EXPECT_EQ(Form->CurrentPenColor(), clBlue);
}

TEST_F(ShellTest, RightPanelHoldsPaletteSwatchesAndReadoutAtTheirSizesAndPlaces) {
    // The swatches sit one level down in a container, so the panel is two parents up. The name
    // check stops the test if that nesting changes, before positions are measured against the
    // wrong widget.
    QWidget* panel = PenColor->parentWidget()->parentWidget();
    ASSERT_EQ(panel->objectName(), QStringLiteral("Panel1"));
    EXPECT_EQ(panel->width(), 74);
    struct Place {
        const char* Name;
        QWidget* Control;
        QSize Size;
        // Without a value only the size is checked. Positions are mapped into Panel1, because a
        // swatch's own pos() is relative to its direct parent.
        std::optional<QPoint> At; // its fixed place in the panel
    };
    const Place places[] = {
        {"Palette1", Palette1, {62, 115}, std::nullopt},
        {"PenColor", PenColor, {37, 29}, QPoint(8, 132)},
        {"BrushColor", BrushColor, {37, 29}, QPoint(28, 148)},
        {"AColorPanel", AColorPanel, {49, 29}, std::nullopt},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(p.Control->size(), p.Size);
        if (p.At) {
            EXPECT_EQ(p.Control->mapTo(panel, QPoint(0, 0)), *p.At);
        }
    }
    // Where the swatches overlap, the pen swatch is the one on top.
    const QPoint overlap(30, 150);
    EXPECT_EQ(panel->childAt(overlap), PenColor);
}

TEST_F(ShellTest, PaletteAndSwatchesShowThePickerCursor) {
    const QCursor& picker = ToolCursor(crPobCol);
    for (QWidget* w : std::initializer_list<QWidget*>{Palette1, PenColor, BrushColor})
        EXPECT_EQ(w->cursor().hotSpot(), picker.hotSpot()) << w->objectName().toStdString();
}

// ---- floating panels --------------------------------------------------------------------------

TEST_F(ShellTest, CaptionStripsDragOnlyTheirOwnPanel) {
    PenSize->show();
    ElipRect->show();
    // The drag checks below add to these starting places, so a change of either position changes
    // their expected results too.
    EXPECT_EQ(PenSize->geometry(), QRect(28, 132, 65, 53));
    EXPECT_EQ(ElipRect->geometry(), QRect(28, 288, 125, 105));
    EXPECT_EQ(OCapt->text(), QStringLiteral("Pen Size:"));
    EXPECT_EQ(Label4->text(), QStringLiteral("Ellipse or Rectangle:"));
    EXPECT_EQ(OCapt->height(), 13);

    // Mouse positions are relative to the strip, which travels with its panel. After each move the
    // grabbed point (5, 5) is under the mouse again, so the next offset is counted from there.
    QTest::mousePress(OCapt, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Form->PanelDragging());
    QTest::mouseMove(OCapt, QPoint(25, 15));
    QTest::mouseMove(OCapt, QPoint(15, 10)); // the strip moved: (15,10) is 10, 5 back
    QTest::mouseRelease(OCapt, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Form->PanelDragging());
    // The first move adds 20 and 10, the second 10 and 5, so the panel goes from (28, 132) to (58,
    // 147). Measuring the second move from the strip's old place would give another result.
    EXPECT_EQ(PenSize->pos(), QPoint(28 + 20 + 10, 132 + 10 + 5));
    EXPECT_EQ(ElipRect->pos(), QPoint(28, 288));

    // Moves without a press do nothing; the right button drags too, also out of the window.
    QTest::mouseMove(Label4, QPoint(30, 30));
    EXPECT_EQ(ElipRect->pos(), QPoint(28, 288));
    QTest::mousePress(Label4, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseMove(Label4, QPoint(-500, 2));
    QTest::mouseRelease(Label4, Qt::RightButton, {}, QPoint(2, 2));
    // The press was at x 2 and the move went to x -500, a shift of -502, so the panel ends at x
    // -474. The position is not held inside the window, and y stays as it was because both points
    // have y 2.
    EXPECT_EQ(ElipRect->pos(), QPoint(28 - 502, 288));
    EXPECT_EQ(PenSize->pos(), QPoint(58, 147));
}

TEST_F(ShellTest, StyleBoxesListTheirItemsAndStartAtSolidAndClear) {
    QStringList pen, brush;
    for (int i = 0; i < PenStyleBox->count(); ++i) pen << PenStyleBox->itemText(i);
    for (int i = 0; i < BrushStyleBox->count(); ++i) brush << BrushStyleBox->itemText(i);
    EXPECT_EQ(pen, Split("Clear,Dash,DashDot,DashDotDot,Dot,InsideFrame,Solid"));
    EXPECT_EQ(brush, Split("BDiagonal,Clear,Cross,DiagCross,FDiagonal,Horizontal,Solid,Vertical"));
    // The starting entries are checked by text, not by index: Solid is the last of the seven pen
    // styles, while Clear is the second brush style.
    EXPECT_EQ(PenStyleBox->currentText(), QStringLiteral("Solid"));
    EXPECT_EQ(BrushStyleBox->currentText(), QStringLiteral("Clear"));
    EXPECT_EQ(WPenSize->text(), QStringLiteral("1 px"));
}

// ---- closing the program ----------------------------------------------------------------------

TEST_F(ShellTest, ClosingAsksEveryModifiedDocumentOnce) {
    New(3, 3);
    TChild* clean = New(3, 3);
    clean->Modified = false;
    New(3, 3);
    // One answer for each of the two modified documents. The clean one in the middle must not ask,
    // so exactly two questions are expected. No lets a document close without saving, and the
    // program can then close.
    Dialogs.Answers = {Dialogs::Answer::No, Dialogs::Answer::No};
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Dialogs.Questions.size(), 2u);
    for (const auto& [caption, text] : Dialogs.Questions) {
        EXPECT_EQ(caption, TForm1::AppTitle());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Zapisać zmiany w \"Nowy_")));
    }
}

TEST_F(ShellTest, CancelWhileTheProgramClosesKeepsItRunning) {
    TChild* first = New(3, 3);
    TChild* second = New(3, 3);
    ClientArea->setActiveSubWindow(first);
    // A single answer is queued for two modified documents: Cancel must end the whole closing, so
    // the second is never asked about. Both stay open and modified, not just the one that asked.
    Dialogs.Answers = {Dialogs::Answer::Cancel};
    EXPECT_FALSE(Form->close());
    Settle();
    EXPECT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Form->DocumentCount(), 2);
    EXPECT_TRUE(first->Modified);
    EXPECT_TRUE(second->Modified);
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(ShellTest, FailedSaveWhileTheProgramClosesStopsIt) {
    New(3, 3);
    New(3, 3);
    Dialogs.Answers = {Dialogs::Answer::Yes};
    // The folder does not exist, so the save that follows the Yes answer fails. The failure must
    // act like Cancel: one error is reported, no second question follows and both documents stay
    // open.
    Dialogs.SaveNames = {QStringLiteral("/nonexistent-folder/x.bmp")};
    EXPECT_FALSE(Form->close());
    Settle();
    EXPECT_EQ(Dialogs.Questions.size(), 1u);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Nie można zapisać pliku."));
    EXPECT_EQ(Form->DocumentCount(), 2);
}

TEST_F(ShellTest, ErrorReportAddsAFullStopAndUsesTheTitle) {
    Form->ReportError(QStringLiteral("Out of memory"));
    // This text already ends in a full stop and must come through unchanged, while the one before
    // it gains one.
    Form->ReportError(QStringLiteral("Nie można otworzyć pliku."));
    ASSERT_EQ(Dialogs.Errors.size(), 2u);
    EXPECT_EQ(Dialogs.Errors[0].first, TForm1::AppTitle());
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Out of memory."));
    EXPECT_EQ(Dialogs.Errors[1].second, QStringLiteral("Nie można otworzyć pliku."));
}

TEST_F(ShellTest, WindowCommandsArrangeTheDocuments) {
    TChild* a = New(10, 10);
    TChild* b = New(10, 10);
    Form->Ssiadujco1Click();
    const QSize area = ClientArea->viewport()->size();
    EXPECT_FALSE(a->geometry().intersects(b->geometry()));
    EXPECT_EQ(a->width(), area.width());
    EXPECT_EQ(b->width(), area.width());
    // Tiling puts the two windows one above the other at full width. Their heights add up to
    // exactly the viewport's height, so there is neither a gap nor an overlap between them.
    EXPECT_EQ(a->height() + b->height(), area.height());
    Form->Kaskada1Click();
    // A cascade needs both checks: the windows start at different places and still overlap, which
    // tells it apart from the tiled layout just before.
    EXPECT_NE(a->pos(), b->pos());
    EXPECT_TRUE(a->geometry().intersects(b->geometry()));
}

TEST_F(ShellTest, AltOReachesTheAboutItem) {
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    int about = 0;
    // Counts how often the action fires, so the test sees the command itself and not just a window
    // that appeared.
    QObject::connect(Item("OProgramie1"), &QAction::triggered, [&] { ++about; });
    // The about box is modal: it is shut as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // Started before the key is sent, because the key click does not return while the modal box is
    // open. The timer keeps firing inside the box's own event loop, and since it repeats it also
    // shuts the second box.
    closer.start(10);
    QTest::keyClick(Form.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(about, 1);
    New(2, 2); // with "&Obraz" and "&Okno" shown as well
    // With a document open, two visible menus carry the same mnemonic letter as the shortcut. Qt
    // does not trigger an action whose key is ambiguous, so the second count shows that Alt+O
    // still belongs to the About item.
    QTest::keyClick(Form.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(about, 2);
}
