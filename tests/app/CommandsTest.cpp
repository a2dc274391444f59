// The command table: the pictures it names against the resources and the committed list the
// picture script draws from, the rows' own consistency, and the conditions the trigger applies.
#include "ShellFixture.h"

#include "app/Commands.h"
#include "ui/Pictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace rasto;

namespace {

const char* const kPictureList = RASTO_TEST_DATA "/../resources/command-pictures.txt";

const char* const kPictureListHead =
    "# The pictures the command table names, one a line, in the table's order. Written from the\n"
    "# table: when they differ, the command table's test (tests/app/CommandsTest.cpp) fails and\n"
    "# leaves the fresh list in its working folder. scripts/make-pictures.py draws each.\n";

// Each picture once, in the order of the rows that first name it.
std::vector<std::string> TablePictures() {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const Command& c : Commands())
        if (*c.Picture && seen.insert(c.Picture).second) names.push_back(c.Picture);
    return names;
}

} // namespace

TEST(CommandTableTest, CommittedPictureListIsTheTables) {
    std::string expected = kPictureListHead;
    for (const std::string& name : TablePictures()) expected += name + '\n';
    std::ifstream in(kPictureList);
    const std::string committed{std::istreambuf_iterator<char>(in), {}};
    if (committed != expected) std::ofstream("command-pictures.txt") << expected;
    EXPECT_EQ(committed, expected)
        << "copy " << QDir::current().filePath("command-pictures.txt").toStdString()
        << " to resources/ and run scripts/make-pictures.py";
}

TEST(CommandTableTest, EveryPictureNamedIsCompiledInAndEveryIconIsNamed) {
    EnsurePictures();
    const std::vector<std::string> names = TablePictures();
    for (const std::string& name : names)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))))
            << name;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.svg")}, QDir::Files);
    int icons = 0;
    while (it.hasNext()) {
        const std::string name = QFileInfo(it.next()).completeBaseName().toStdString();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        ++icons;
    }
    EXPECT_EQ(icons, static_cast<int>(names.size()));
}

TEST(CommandTableTest, ObjectNamesAreUniqueAndEachRowRunsOneThingOrOpensAMenu) {
    std::set<std::string> names;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(std::string(c.Item) + " " + c.Button);
        for (const char* name : {c.Item, c.Button}) {
            if (*name) {
                EXPECT_TRUE(names.insert(name).second) << name << " twice";
            }
        }
        const bool opens = c.Opens != CommandMenu::None;
        EXPECT_EQ(int(bool(c.OnFrame)) + int(bool(c.OnDocument)), opens ? 0 : 1);
        // A button stands on a bar; a menu of the menu bar is no button.
        EXPECT_EQ(*c.Button != '\0', c.Bar != CommandBar::None);
        if (c.Menu == CommandMenu::Bar) {
            EXPECT_TRUE(opens);
        }
        EXPECT_NE(*c.Item, '\0') << "no object name";
    }
}

TEST(CommandTableTest, FindCommandKnowsItemsMenusAndButtons) {
    ASSERT_NE(FindCommand("Cofnij1"), nullptr);
    EXPECT_EQ(FindCommand("Cofnij1"), FindCommand("ToolButton20"));
    EXPECT_STREQ(FindCommand("Cofnij1")->Picture, "undo");
    ASSERT_NE(FindCommand("Eksportuj1"), nullptr);
    EXPECT_EQ(FindCommand("Eksportuj1")->Opens, CommandMenu::Export);
    // The colour-depth button's row carries the name of its drop-down.
    EXPECT_EQ(FindCommand("ToolButton46"), FindCommand("PopupMenu1"));
    EXPECT_EQ(FindCommand("NoSuchCommand1"), nullptr);
    EXPECT_EQ(FindCommand(""), nullptr);
}

// Every command that acts on a document, run with none open while its item is enabled (as a
// shortcut would run it): nothing happens, no dialog asks and no error is reported.
TEST_F(ShellTest, CommandsOnTheDocumentDoNothingWithoutOne) {
    for (const Command& c : Commands()) {
        if (!c.OnDocument) continue;
        SCOPED_TRACE(c.Item);
        Form->Trigger(c);
        EXPECT_EQ(Form->DocumentCount(), 0);
    }
    EXPECT_TRUE(Dialogs.Errors.empty());
    EXPECT_TRUE(Dialogs.Questions.empty());
    EXPECT_FALSE(Form->Undo().CanUndo(0));
}

// What the trigger runs with a document: the handler, on the active one.
TEST_F(ShellTest, TriggerRunsTheCommandOnTheActiveDocument) {
    TChild* a = New(4, 4);
    TChild* b = New(4, 4);
    a->Modified = b->Modified = false;
    ClientArea->setActiveSubWindow(a);
    Trigger("Negatyw1");
    EXPECT_TRUE(a->Modified);
    EXPECT_FALSE(b->Modified);
    EXPECT_EQ(a->Picture().Pixel(0, 0), clBlack);
    Trigger("Pdzel1");
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlBrush);
    EXPECT_TRUE(Button("ToolButton5")->isChecked());
}
