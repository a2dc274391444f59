// The New image dialog driven as a user drives it: typed sizes, the type list, the colour panel
// (through a scripted colour dialog), the buttons and the keyboard.
#include "app/NewU.h"
#include "support/ModalWatchdog.h"
#include "support/ScriptedDialogs.h"
#include "ui/SpinEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

using namespace rasto;

namespace {

// One recorded call of OnMakePicture. SetUp fills it by brace initialization, so the field order
// must match the callback's argument order; swapping two of the int fields would still compile but
// mix up the values.
struct MadePicture {
    int Width, Height, TypeIndex;
    TColor Background;
};

// Each test gets a fresh dialog. Input goes in as key and mouse events or focus changes, and
// results are read back from the field texts, the panel's palette, the estimate label and the list
// of recorded make calls. Colour choices are queued in Script before the panel is clicked, because
// the click consumes them.
class NewDialogTest : public ::testing::Test {
protected:
    // Declared ahead of Dialog, so it is constructed before the dialog and destroyed after it.
    ScriptedDialogs Script;
    ModalWatchdog Watchdog;
    TANewFrm Dialog;
    std::vector<MadePicture> Made;
    // The answer the callback gives the dialog: true lets OK close it, false keeps it open. It is
    // read at each call, so a test may change it after SetUp has run.
    bool MakeSucceeds = true;

    void SetUp() override {
        Dialog.OnMakePicture = [this](int w, int h, int t, TColor c) {
            Made.push_back({w, h, t, c});
            return MakeSucceeds;
        };
    }

    // Needed before keyboard and focus steps, and again after the dialog has closed within a test.
    // A failed ASSERT here records the failure and returns from this helper only, not from the
    // calling test.
    void Show() {
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
        // Focus moves only inside the active window (on a real display too).
        Dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    }
    // The inner line edit gives the raw text, so tests can see states such as an empty field or a
    // lone minus sign that a numeric value could not express. Callers use the result without a
    // null check, so the field must contain a QLineEdit.
    static QLineEdit* Edit(TSpinEdit* field) { return field->findChild<QLineEdit*>(); }
    // Select the field's text and type over it, as a user does.
    static void TypeInto(TSpinEdit* field, const QString& text) {
        // Taking focus also takes it away from the other size field, which then brings its own
        // text into range. Typing again into the field that already has focus causes no such
        // correction.
        field->setFocus();
        Edit(field)->selectAll();
        // Delete removes the selected text as a separate step, so an empty argument leaves the
        // field truly empty.
        QTest::keyClick(Edit(field), Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(Edit(field), text);
    }
    QString WidthText() { return Edit(Dialog.SetWidth)->text(); }
    QString HeightText() { return Edit(Dialog.SetHeight)->text(); }
    // The panel is 157 x 17, so (10, 8) lies inside it, at about half its height.
    void ClickPanel() { QTest::mouseClick(Dialog.Panel1, Qt::LeftButton, {}, QPoint(10, 8)); }
    QColor PanelColor() { return Dialog.Panel1->palette().color(QPalette::Window); }
    QColor CaptionColor() { return Dialog.Panel1->palette().color(QPalette::WindowText); }
};

} // namespace

TEST_F(NewDialogTest, FirstShowingOffersTheDefaults) {
    Show();
    EXPECT_EQ(Dialog.windowTitle(), QString::fromUtf8("Nowy obraz..."));
    EXPECT_EQ(Dialog.size(), QSize(285, 237));
    EXPECT_EQ(Dialog.minimumSize(), Dialog.maximumSize()) << "fixed border";
    EXPECT_EQ(WidthText(), QStringLiteral("200"));
    EXPECT_EQ(HeightText(), QStringLiteral("200"));
    EXPECT_EQ(Dialog.Panel1->text(), QStringLiteral("clWhite"));
    EXPECT_EQ(PanelColor(), QColor(255, 255, 255));
    EXPECT_EQ(CaptionColor(), QColor(0, 0, 0)) << "dark caption on white";
    EXPECT_EQ(Dialog.ComboBox1->currentText(), QString::fromUtf8("16,7 mln kolorów (24 Bity)"));
    EXPECT_EQ(Dialog.ComboBox1->count(), 5);
    EXPECT_FALSE(Dialog.ComboBox1->isEditable());
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("117.2 KB"));
    EXPECT_TRUE(Dialog.Button1->isEnabled());
    EXPECT_TRUE(Dialog.Button1->isDefault());
    EXPECT_EQ(Dialog.Button1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(Dialog.Button2->text(), QStringLiteral("&Anuluj"));
    EXPECT_EQ(Dialog.SetWidth->minimum(), 1);
    EXPECT_EQ(Dialog.SetWidth->maximum(), 1000);
    EXPECT_EQ(Dialog.SetHeight->maximum(), 1000);
}

// Positions are relative to the parent widget, so moving a control to another group changes its
// expected numbers as well. The dialog need not be shown, as the geometry is already fixed once it
// is constructed.
TEST_F(NewDialogTest, EachControlSitsInItsGroupAtItsFixedGeometry) {
    struct Row {
        const char* Name;
        const char* Parent;
        QRect Geometry;
    };
    const Row rows[] = {
        {"GroupBox1", "ANewFrm", {4, 4, 277, 77}},
        {"SetWidth", "GroupBox1", {108, 16, 93, 22}},
        {"SetHeight", "GroupBox1", {108, 44, 93, 22}},
        {"GroupBox2", "ANewFrm", {4, 84, 277, 117}},
        {"Panel1", "GroupBox2", {104, 22, 157, 17}},
        {"ComboBox1", "GroupBox2", {104, 48, 157, 21}},
        {"Button1", "ANewFrm", {124, 208, 75, 25}},
        {"Button2", "ANewFrm", {204, 208, 75, 25}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        auto* w = Dialog.findChild<QWidget*>(row.Name);
        // ASSERT rather than EXPECT, since the next lines dereference the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), row.Parent);
        EXPECT_EQ(w->geometry(), row.Geometry);
    }
    EXPECT_EQ(Dialog.GroupBox1->title(), QString::fromUtf8("Wymiary:"));
    EXPECT_EQ(Dialog.GroupBox2->title(), QString::fromUtf8("Charakterystyczne opcje obrazka:"));
    EXPECT_EQ(Dialog.Label6->pos(), QPoint(164, 88));
    struct Caption {
        const char* Text;
        QGroupBox* Group;
        QPoint Pos;
    };
    const Caption captions[] = {
        {"Szerokość:", Dialog.GroupBox1, {12, 20}},
        {"Wysokość:", Dialog.GroupBox1, {12, 48}},
        {"Kolor tła:", Dialog.GroupBox2, {12, 24}},
        {"Typ obrazka:", Dialog.GroupBox2, {12, 52}},
        {"Potrzebna pamięć: ok.", Dialog.GroupBox2, {52, 88}},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.Text);
        QLabel* found = nullptr;
        // The caption labels are looked up by their text within the group, so a changed caption
        // fails as not found before its position is compared.
        for (QLabel* l : c.Group->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(c.Text)) found = l;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->pos(), c.Pos);
    }
}

// Sizes are strings because they are typed into the fields key by key. Name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct EstimateCase {
    const char* Name;
    const char* Width;
    const char* Height;
    int TypeIndex;
    const char* Expected;
};

class NewDialogEstimate : public NewDialogTest,
                          public ::testing::WithParamInterface<EstimateCase> {};

// The expected text is width x bits x height / 8 / 1024 with one decimal, where type indexes 0 to
// 4 stand for 1, 4, 8, 16 and 24 bits. For example 640 x 24 x 480 / 8 / 1024 = 900.0, while a
// single 1-bit pixel rounds down to 0.0.
TEST_P(NewDialogEstimate, ShowsTheEstimateWhicheverIsSetFirst) {
    const EstimateCase& c = GetParam();
    Show();
    Dialog.ComboBox1->setCurrentIndex(c.TypeIndex);
    TypeInto(Dialog.SetWidth, QString::fromUtf8(c.Width));
    TypeInto(Dialog.SetHeight, QString::fromUtf8(c.Height));
    EXPECT_EQ(Dialog.Label6->text(), QString::fromUtf8(c.Expected)) << "type first";

    // Selecting the index that is already current emits no change signal, so the list is first
    // moved to a different type. Index 4 goes by way of 0, the others by way of 4, and the final
    // selection then has to recompute the estimate.
    Dialog.ComboBox1->setCurrentIndex(c.TypeIndex == 4 ? 0 : 4);
    Dialog.ComboBox1->setCurrentIndex(c.TypeIndex);
    EXPECT_EQ(Dialog.Label6->text(), QString::fromUtf8(c.Expected)) << "type last";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewDialogEstimate,
    ::testing::Values(EstimateCase{"OneBit200", "200", "200", 0, "4.9 KB"},
                      EstimateCase{"FourBit200", "200", "200", 1, "19.5 KB"},
                      EstimateCase{"EightBit200", "200", "200", 2, "39.1 KB"},
                      EstimateCase{"SixteenBit200", "200", "200", 3, "78.1 KB"},
                      EstimateCase{"TrueColour200", "200", "200", 4, "117.2 KB"},
                      EstimateCase{"TrueColour1000", "1000", "1000", 4, "2929.7 KB"},
                      EstimateCase{"OneBit1x1", "1", "1", 0, "0.0 KB"},
                      EstimateCase{"TrueColour640x480", "640", "480", 4, "900.0 KB"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The label keeps the last estimate made from usable sizes, and OK follows whether both fields are
// usable. Height is typed repeatedly without losing focus, so no range correction hides the bad
// texts.
TEST_F(NewDialogTest, UnreadableOrSmallSizesDisableOkAndKeepTheEstimate) {
    Show();
    TypeInto(Dialog.SetWidth, QString());
    EXPECT_FALSE(Dialog.Button1->isEnabled()) << "empty width";
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("117.2 KB"));
    QTest::keyClicks(Edit(Dialog.SetWidth), QStringLiteral("5"));
    EXPECT_TRUE(Dialog.Button1->isEnabled());
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("2.9 KB")); // 5 x 24 x 200 / 8 / 1024

    // 0 and -5 are numbers below the minimum of 1, while a bare sign is not a number at all; both
    // kinds must disable OK and leave the 2.9 KB from width 5 in place.
    for (const char* text : {"0", "-", "-5", "+"}) {
        SCOPED_TRACE(text);
        TypeInto(Dialog.SetHeight, QString::fromUtf8(text));
        EXPECT_EQ(HeightText(), QString::fromUtf8(text));
        EXPECT_FALSE(Dialog.Button1->isEnabled());
        EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("2.9 KB"));
    }
    // Changing the type while a field is unreadable keeps the old estimate; the new bits count
    // once the field is readable again.
    Dialog.ComboBox1->setCurrentIndex(0);
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("2.9 KB"));
    TypeInto(Dialog.SetHeight, QStringLiteral("1000"));
    EXPECT_TRUE(Dialog.Button1->isEnabled());
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("0.6 KB")); // 5 x 1 x 1000 / 8 / 1024
}

// Rejected keys are dropped one at a time and the accepted ones stay, so "1a2b" ends as 12. The
// four-character limit still lets values above the maximum be typed, such as 1500.
TEST_F(NewDialogTest, LettersCannotBeTyped) {
    Show();
    TypeInto(Dialog.SetWidth, QStringLiteral("1a2b"));
    EXPECT_EQ(WidthText(), QStringLiteral("12"));
    TypeInto(Dialog.SetWidth, QStringLiteral("123456"));
    EXPECT_EQ(WidthText(), QStringLiteral("1234")) << "four characters at most";
}

// Correction happens on focus loss, not on each key: the raw text must survive typing and change
// only once the other field takes focus. An empty field becomes the minimum, 1, which also enables
// OK again.
TEST_F(NewDialogTest, TypedValuesAreBroughtIntoRangeWhenTheFieldLosesFocus) {
    Show();
    struct Row {
        const char* Typed;
        const char* AfterFocusLoss;
    };
    const Row rows[] = {{"1500", "1000"}, {"0", "1"}, {"", "1"}, {"-7", "1"}, {"640", "640"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Typed);
        TypeInto(Dialog.SetWidth, QString::fromUtf8(row.Typed));
        EXPECT_EQ(WidthText(), QString::fromUtf8(row.Typed));
        Dialog.SetHeight->setFocus();
        EXPECT_EQ(WidthText(), QString::fromUtf8(row.AfterFocusLoss));
        EXPECT_TRUE(Dialog.Button1->isEnabled());
    }
    TypeInto(Dialog.SetWidth, QStringLiteral("1500"));
    EXPECT_TRUE(Dialog.Button1->isEnabled()) << "above 1000 is not refused while typing";
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("878.9 KB")); // 1500 x 24 x 200
    // Focus loss must refresh the estimate too, not just the text: the width drops from 1500 to
    // 1000, and the label from 878.9 to 585.9 KB.
    Dialog.SetHeight->setFocus();
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("585.9 KB")); // 1000 x 24 x 200
}

// Each field is stepped once to its limit and once more against it: 999 goes to 1000 and stays, 2
// goes to 1 and stays. Wrapping round or overshooting would show in the text and in the final
// estimate.
TEST_F(NewDialogTest, ArrowsStopAtTheEndsOfTheRange) {
    Show();
    TypeInto(Dialog.SetWidth, QStringLiteral("999"));
    QTest::keyClick(Dialog.SetWidth, Qt::Key_Up);
    EXPECT_EQ(WidthText(), QStringLiteral("1000"));
    QTest::keyClick(Dialog.SetWidth, Qt::Key_Up);
    EXPECT_EQ(WidthText(), QStringLiteral("1000"));
    TypeInto(Dialog.SetHeight, QStringLiteral("2"));
    QTest::keyClick(Dialog.SetHeight, Qt::Key_Down);
    QTest::keyClick(Dialog.SetHeight, Qt::Key_Down);
    EXPECT_EQ(HeightText(), QStringLiteral("1"));
    EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("2.9 KB")); // 1000 x 24 x 1
}

TEST_F(NewDialogTest, ChosenColourIsNamedAndItsCaptionStaysReadable) {
    struct Row {
        const char* Name;
        TColor Chosen;
        const char* Caption;
        QColor Text;
    };
    // A TColor holds red in its lowest byte, so RGB(0x12, 0x34, 0x56) is written blue first, as
    // $00563412. The almost white row differs from white by one step of blue, which is enough to
    // lose the name clWhite yet must still get a black caption.
    const Row rows[] = {
        {"pure red", RGB(255, 0, 0), "clRed", Qt::white},
        {"pure white", RGB(255, 255, 255), "clWhite", Qt::black},
        {"navy", RGB(0, 0, 128), "clNavy", Qt::white},
        {"yellow", RGB(255, 255, 0), "clYellow", Qt::black},
        {"unnamed, blue high and red low", RGB(0x12, 0x34, 0x56), "$00563412", Qt::white},
        {"almost white", RGB(255, 255, 254), "$00FEFFFF", Qt::black},
    };
    Show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Script.Colors.push_back(row.Chosen);
        ClickPanel();
        EXPECT_EQ(Dialog.Panel1->text(), QString::fromUtf8(row.Caption));
        EXPECT_EQ(PanelColor(),
                  QColor(GetRValue(row.Chosen), GetGValue(row.Chosen), GetBValue(row.Chosen)));
        EXPECT_EQ(CaptionColor(), row.Text);
        EXPECT_EQ(Dialog.Background(), row.Chosen);
    }
    // The palette checks above would pass even if the panel did not paint its background, so one
    // real pixel is read. The expected colour is that of the last row, which is still set after
    // the loop.
    QImage shot = Dialog.Panel1->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 2), QColor(255, 255, 254)) << "painted in it";
}

TEST_F(NewDialogTest, ColourDialogStartsAtLimeThenAtTheLastChoiceAndCancelChangesNothing) {
    Show();
    // One entry is used per click, and nullopt plays a cancelled dialog. ColorStarts records the
    // colour each opening began with, so its size also counts the openings.
    Script.Colors = {std::nullopt, RGB(0, 0, 255), std::nullopt};
    ClickPanel();
    EXPECT_EQ(Dialog.Panel1->text(), QStringLiteral("clWhite")) << "cancelled";
    EXPECT_EQ(Dialog.Background(), clWhite);
    ClickPanel();
    EXPECT_EQ(Dialog.Panel1->text(), QStringLiteral("clBlue"));
    ClickPanel();
    EXPECT_EQ(Dialog.Panel1->text(), QStringLiteral("clBlue")) << "cancelled";
    ASSERT_EQ(Script.ColorStarts.size(), 3u);
    EXPECT_EQ(Script.ColorStarts[0], clLime);
    EXPECT_EQ(Script.ColorStarts[1], clLime) << "a cancel is no choice";
    EXPECT_EQ(Script.ColorStarts[2], clBlue);
    QTest::mouseClick(Dialog.Panel1, Qt::RightButton, {}, QPoint(10, 8));
    EXPECT_EQ(Script.ColorStarts.size(), 3u) << "only the left button opens it";
    QTest::mousePress(Dialog.Panel1, Qt::LeftButton, {}, QPoint(10, 8));
    // At y = 60 the release falls well below the 17-pixel-high panel, so the press inside must not
    // count as a click.
    QTest::mouseRelease(Dialog.Panel1, Qt::LeftButton, {}, QPoint(10, 60));
    EXPECT_EQ(Script.ColorStarts.size(), 3u) << "released outside the panel";
}

// Each value differs from its default, so a field that was not handed over would show up as 200,
// type 4 or white.
TEST_F(NewDialogTest, OkHandsOverTheValuesAndCloses) {
    Show();
    TypeInto(Dialog.SetWidth, QStringLiteral("640"));
    TypeInto(Dialog.SetHeight, QStringLiteral("480"));
    Dialog.ComboBox1->setCurrentIndex(0);
    Script.Colors.push_back(RGB(255, 0, 0));
    ClickPanel();
    QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(Made[0].Width, 640);
    EXPECT_EQ(Made[0].Height, 480);
    EXPECT_EQ(Made[0].TypeIndex, 0);
    EXPECT_EQ(Made[0].Background, clRed);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
}

// OK must bound the sizes itself, because Enter can trigger it while the field still holds the raw
// text. Both the handed-over width and the visible text become 1000.
TEST_F(NewDialogTest, OkWithSizesOutOfRangeHandsOverTheBoundedSizes) {
    Show();
    TypeInto(Dialog.SetWidth, QStringLiteral("1500"));
    Dialog.Button1Click(); // as Enter does, without the field losing focus first
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(Made[0].Width, 1000);
    EXPECT_EQ(Made[0].Height, 200);
    EXPECT_EQ(WidthText(), QStringLiteral("1000"));
}

TEST_F(NewDialogTest, EnterPressesOkAndADisabledOkMakesNothing) {
    Show();
    QTest::keyClick(Dialog.SetWidth, Qt::Key_Return);
    EXPECT_EQ(Made.size(), 1u);
    // The first Enter was accepted and closed the dialog, so it has to be shown again. The count
    // of 1 then has to stay unchanged, since an empty width disables OK.
    Show();
    TypeInto(Dialog.SetWidth, QString());
    QTest::keyClick(Dialog.SetWidth, Qt::Key_Return);
    EXPECT_EQ(Made.size(), 1u);
    EXPECT_TRUE(Dialog.isVisible());
}

// When the callback returns false the call is still recorded once, but the dialog stays up instead
// of being accepted.
TEST_F(NewDialogTest, AFailedMakeKeepsTheDialogOpen) {
    MakeSucceeds = false;
    Show();
    QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(Made.size(), 1u);
    EXPECT_TRUE(Dialog.isVisible());
}

TEST_F(NewDialogTest, CancelAndTheCloseBoxMakeNothing) {
    Show();
    QTest::mouseClick(Dialog.Button2, Qt::LeftButton);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    // Cancel has hidden the dialog, so it is shown again to try the close box separately.
    Show();
    Dialog.close();
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_TRUE(Made.empty());
}

// A plain QDialog rejects itself on Escape. The key is sent to a size field, the type list and the
// dialog itself, so that neither a child passing it on nor the dialog's own handling closes it.
TEST_F(NewDialogTest, EscapeDoesNotCloseIt) {
    Show();
    QTest::keyClick(Dialog.SetWidth, Qt::Key_Escape);
    EXPECT_TRUE(Dialog.isVisible());
    QTest::keyClick(Dialog.ComboBox1, Qt::Key_Escape);
    QTest::keyClick(&Dialog, Qt::Key_Escape);
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_TRUE(Made.empty());
}

// The same dialog object is run twice, and the second run must start from the values accepted in
// the first, with the estimate already matching: 640 x 4 x 480 / 8 / 1024 = 150.0.
TEST_F(NewDialogTest, ValuesAreOfferedAgainAtTheNextShowing) {
    Script.Colors.push_back(RGB(0, 0, 255));
    // Shown modally as the New command shows it; the user fills it in and presses OK.
    QTimer::singleShot(0, [this] {
        TypeInto(Dialog.SetWidth, QStringLiteral("640"));
        TypeInto(Dialog.SetHeight, QStringLiteral("480"));
        Dialog.ComboBox1->setCurrentIndex(1);
        ClickPanel();
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(Dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(Made.size(), 1u);

    // Nothing is typed this time: the checks read what the dialog offers on its own, and Cancel
    // then ends exec() without adding a second picture.
    QTimer::singleShot(0, [this] {
        EXPECT_EQ(WidthText(), QStringLiteral("640"));
        EXPECT_EQ(HeightText(), QStringLiteral("480"));
        EXPECT_EQ(Dialog.Panel1->text(), QStringLiteral("clBlue"));
        EXPECT_EQ(PanelColor(), QColor(0, 0, 255));
        EXPECT_EQ(Dialog.ComboBox1->currentIndex(), 1);
        EXPECT_EQ(Dialog.Label6->text(), QStringLiteral("150.0 KB")); // 640 x 4 x 480
        QTest::mouseClick(Dialog.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(Dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(Made.size(), 1u);
}
