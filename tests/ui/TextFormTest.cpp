// The "Opcje tekstu..." dialog made by the main window, driven through its controls, and the
// text put on pictures. Fonts are the Liberation families of the set-up ("Arial" resolves to
// Liberation Sans), so measured sizes and letters are stable.
#include "../app/ShellFixture.h"
#include "raster/Canvas.h"
#include "ui/SpinEdit.h"
#include "ui/TextFormU.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <functional>

using namespace rasto;

namespace {

class TextFormTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Text = Find<TTextForm>("TextForm");
        ASSERT_NE(Text, nullptr);
    }

    // The press: the dialog opened modally, `whileOpen` run inside it.
    bool Press(Bitmap& picture, int x, int y, const std::function<void()>& whileOpen) {
        bool ran = false;
        QTimer::singleShot(0, Text, [&] {
            ran = true;
            EXPECT_TRUE(Text->isVisible());
            EXPECT_TRUE(Text->isModal());
            whileOpen();
            // Whatever the script did, the dialog must not stay open.
            if (Text->isVisible()) Text->close();
        });
        const bool drawn = Text->PutText(picture, x, y);
        EXPECT_TRUE(ran);
        return drawn;
    }
    void ClickOk() { Text->Button2->click(); }

    // Until the preview of every change so far is built (or has failed and been reported).
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Text->PreviewPending(); }, 60000));
    }
    // The preview of the controls as they are.
    const Bitmap& Preview() {
        Settle();
        return Text->Image1->Picture().Picture;
    }

    TTextForm* Text = nullptr;
};

bool IsInk(TColor c, TColor background) {
    return c != background;
}

// Columns and rows of a bitmap's box (x, y, w, h) holding any pixel not of `background`.
QRect InkBounds(const Bitmap& bmp, TColor background, QRect box) {
    QRect ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (IsInk(bmp.Pixel(x, y), background)) ink |= QRect(x, y, 1, 1);
    return ink;
}

// ---- layout ---------------------------------------------------------------------------------

TEST_F(TextFormTest, ControlsAtTheirPlaces) {
    EXPECT_EQ(Text->windowTitle(), QStringLiteral("Opcje tekstu..."));
    EXPECT_EQ(Text->size(), QSize(313, 263));
    struct Place {
        const char* Name;
        QRect Rect;
    };
    const Place places[] = {
        {"GroupBox1", {4, 0, 305, 45}},  {"Edit1", {8, 16, 289, 21}},
        {"GroupBox2", {4, 48, 305, 89}}, {"FontBox", {8, 19, 201, 21}},
        {"Bold", {216, 20, 23, 22}},     {"Italic", {236, 20, 23, 22}},
        {"Under", {256, 20, 23, 22}},    {"Strike", {276, 20, 23, 22}},
        {"FontSize", {8, 60, 45, 22}},   {"Panel1", {72, 60, 33, 21}},
        {"Panel2", {108, 60, 33, 21}},   {"GroupBox3", {84, 140, 141, 41}},
        {"Edit2", {24, 12, 33, 21}},     {"Edit3", {76, 12, 33, 21}},
        {"Panel3", {116, 12, 17, 21}},   {"Button2", {232, 140, 75, 41}},
        {"Image1", {4, 184, 305, 77}},
    };
    for (const Place& p : places) {
        auto* w = Text->findChild<QWidget*>(QLatin1String(p.Name));
        ASSERT_NE(w, nullptr) << p.Name;
        EXPECT_EQ(w->geometry(), p.Rect) << p.Name;
    }
    EXPECT_EQ(Text->Shadow->pos(), QPoint(200, 48));
    EXPECT_EQ(Text->CheckBox1->pos(), QPoint(200, 64));
    EXPECT_EQ(Text->Shadow->parentWidget(), Text->GroupBox2);
    EXPECT_EQ(Text->Panel3->parentWidget(), Text->GroupBox3);

    // Each style button shows its caption in its own style.
    EXPECT_TRUE(Text->Bold->font().bold());
    EXPECT_TRUE(Text->Italic->font().italic());
    EXPECT_TRUE(Text->Under->font().underline());
    EXPECT_TRUE(Text->Strike->font().strikeOut());
    for (QToolButton* b : {Text->Bold, Text->Italic, Text->Under, Text->Strike})
        EXPECT_TRUE(b->isCheckable() && b->autoRaise() && !b->autoExclusive());
}

TEST_F(TextFormTest, InitialSettings) {
    EXPECT_EQ(Text->Edit1->text(), QStringLiteral("Przykładowy Tekst"));
    EXPECT_EQ(Text->FontSize->text(), QStringLiteral("10"));
    EXPECT_EQ(Text->FontSize->minimum(), 1);
    EXPECT_EQ(Text->FontSize->maximum(), 255);
    EXPECT_EQ(Text->Edit2->text(), QStringLiteral("2"));
    EXPECT_EQ(Text->Edit3->text(), QStringLiteral("2"));
    EXPECT_EQ(Text->TextColor(), clBlack);
    EXPECT_EQ(Text->BackgroundColor(), clWhite);
    EXPECT_EQ(Text->ShadowColor(), RGB(128, 128, 128));
    EXPECT_FALSE(Text->Shadow->isChecked());
    EXPECT_FALSE(Text->CheckBox1->isChecked());
    EXPECT_FALSE(Text->GroupBox3->isVisibleTo(Text));
    EXPECT_FALSE(Text->Done->isVisibleTo(Text));
    EXPECT_FALSE(Text->Button1->isVisibleTo(Text));
    EXPECT_TRUE(Text->Button2->isEnabled());
    for (QToolButton* b : {Text->Bold, Text->Italic, Text->Under, Text->Strike})
        EXPECT_FALSE(b->isChecked());
    // No family is named "Arial" here: nothing is selected and the name resolves through the
    // font substitution to the metric-compatible family.
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Arial")));
    EXPECT_EQ(Text->FontBox->currentIndex(), -1);
    EXPECT_EQ(Text->Options().Font.Name, "Arial");
    EXPECT_EQ(QFontInfo(ToQFont(Text->Options().Font)).family(), QStringLiteral("Liberation Sans"));
    // The first preview: the text measured in it (107 x 15) with its margins.
    EXPECT_EQ(Preview().Width(), 117);
    EXPECT_EQ(Preview().Height(), 25);
}

// ---- the press --------------------------------------------------------------------------------

TEST_F(TextFormTest, InitialSettingsPutAWhiteBoxAtTheClickPoint) {
    Bitmap picture(300, 150, PixelFormat::Bit24);
    FillBitmap(picture, clLime);
    ASSERT_TRUE(Press(picture, 100, 50, [&] { ClickOk(); }));
    EXPECT_TRUE(Text->Done->isChecked());
    const QRect box(100, 50, 117, 25);
    for (int y = 40; y < 90; ++y)
        for (int x = 90; x < 230; ++x) {
            const TColor c = picture.Pixel(x, y);
            if (!box.contains(x, y))
                ASSERT_EQ(c, clLime) << x << ", " << y;
            else
                ASSERT_EQ(c, Preview().Pixel(x - 100, y - 50)) << x << ", " << y;
        }
    // The letters start 5 pixels in: the margins are white and the ink begins right there.
    const QRect ink = InkBounds(picture, clWhite, box);
    EXPECT_GE(ink.left(), 105);
    EXPECT_LE(ink.left(), 107);
    EXPECT_GE(ink.top(), 55);
    EXPECT_LE(ink.top(), 58);
    EXPECT_LE(ink.right(), 100 + 117 - 5);
    EXPECT_LE(ink.bottom(), 50 + 25 - 5);
    for (int x = 100; x < 217; ++x) EXPECT_EQ(picture.Pixel(x, 50), clWhite);
    // Black letters, smoothed.
    bool black = false;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) black |= picture.Pixel(x, y) == clBlack;
    EXPECT_TRUE(black);
}

TEST_F(TextFormTest, TransparentOnWhiteLeavesOnlyTheLetters) {
    Text->CheckBox1->click();
    Settle();
    ASSERT_TRUE(Text->Image1->Picture().Transparent);
    Bitmap picture(200, 60, PixelFormat::Device);
    FillBitmap(picture, clLime);
    ASSERT_TRUE(Press(picture, 10, 20, [&] { ClickOk(); }));
    int letters = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor src = Preview().Pixel(x - 10, y - 20); // FFFFFFFF outside
            const bool shown = src != 0xFFFFFFFFu && src != clWhite;
            ASSERT_EQ(picture.Pixel(x, y), shown ? src : clLime) << x << ", " << y;
            letters += shown;
        }
    EXPECT_GT(letters, 100);
}

TEST_F(TextFormTest, ShadowTwoRightAndBelowInItsColourCutAtTheEdge) {
    // The letters alone in red, to compare the shadow with.
    Text->Edit1->setText(QStringLiteral("Ąg_Wy"));
    const Bitmap plain = Preview();
    Text->Shadow->click();
    ASSERT_TRUE(Text->GroupBox3->isVisibleTo(Text));
    struct Case {
        const char* X;
        const char* Y;
        int Dx, Dy;
    };
    const Case cases[] = {
        {"2", "2", 2, 2}, {"7", "0", 7, 0}, {"0", "8", 0, 8}, {"-3", "-6", -3, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X + std::string(" ") + c.Y);
        Text->Edit2->setText(QLatin1String(c.X));
        Text->Edit3->setText(QLatin1String(c.Y));
        const Bitmap shadowed = Preview();
        // The bitmap does not grow with the offsets.
        ASSERT_EQ(shadowed.Width(), plain.Width());
        ASSERT_EQ(shadowed.Height(), plain.Height());
        int shadowPixels = 0;
        for (int y = 0; y < plain.Height(); ++y)
            for (int x = 0; x < plain.Width(); ++x) {
                if (plain.Pixel(x, y) != clWhite) continue; // under the text's letters
                // The shadow is the text in grey, moved by the offsets.
                const TColor under = plain.Pixel(x - c.Dx, y - c.Dy);
                TColor want = clWhite;
                if (under != 0xFFFFFFFFu && under != clWhite) {
                    // Letter coverage in grey instead of black: 255 - k * 127 / 255.
                    const int k = 255 - static_cast<int>(GetRValue(under));
                    const TColor grey = shadowed.Pixel(x, y);
                    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
                    EXPECT_NEAR(int(GetRValue(grey)), 255 - k * 127 / 255, 2) << x << ", " << y;
                    ++shadowPixels;
                    continue;
                }
                ASSERT_EQ(shadowed.Pixel(x, y), want) << x << ", " << y;
            }
        EXPECT_GT(shadowPixels, 20);
    }
}

TEST_F(TextFormTest, CloseButtonDrawsNothingAndSettingsStay) {
    Bitmap picture(50, 50, PixelFormat::Bit8);
    FillBitmap(picture, clRed);
    const Bitmap before = picture;
    EXPECT_FALSE(Press(picture, 0, 0, [&] {
        Text->Edit1->setText(QStringLiteral("Inny"));
        Text->Bold->click();
        Text->Shadow->click();
        Text->close();
    }));
    EXPECT_FALSE(Text->Done->isChecked());
    EXPECT_TRUE(SamePicture(picture, before));
    // The next showing has the settings of the last one.
    EXPECT_TRUE(Press(picture, 0, 0, [&] {
        EXPECT_EQ(Text->Edit1->text(), QStringLiteral("Inny"));
        EXPECT_TRUE(Text->Bold->isChecked());
        EXPECT_TRUE(Text->GroupBox3->isVisible());
        ClickOk();
    }));
    EXPECT_FALSE(SamePicture(picture, before));
}

TEST_F(TextFormTest, EscapeDoesNotCloseTheDialog) {
    Bitmap picture(20, 20);
    EXPECT_TRUE(Press(picture, 0, 0, [&] {
        QTest::keyClick(Text, Qt::Key_Escape);
        EXPECT_TRUE(Text->isVisible());
        ClickOk();
    }));
}

// ---- through the document window ------------------------------------------------------------

TEST_F(TextFormTest, ClickWithTheTextToolAtZoomTwoPutsTheBoxAtTheImagePoint) {
    TChild* d = New(300, 150, 4, clLime);
    d->Modified = false;
    d->Edit1 = QStringLiteral("2,0");
    d->SetImageSize(600, 300);
    QApplication::processEvents();
    Button("ToolButton13")->click();
    const Bitmap before = d->Picture();
    // Closed by its close button: nothing drawn, but the press took its snapshot and the mark.
    QTimer::singleShot(0, Text, [&] {
        EXPECT_TRUE(Text->isModal() && Text->isVisible());
        Text->close();
    });
    QTest::mouseClick(d->Image, Qt::RightButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_TRUE(SamePicture(d->Picture(), before));
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(Item("Cofnij1")->isEnabled());
    // "OK": the control's (201, 101) is the image's (100, 50).
    QTimer::singleShot(0, Text, [&] { ClickOk(); });
    QTest::mouseClick(d->Image, Qt::LeftButton, Qt::NoModifier, QPoint(201, 101));
    const QRect box(100, 50, Preview().Width(), Preview().Height());
    for (int y = 0; y < d->Picture().Height(); ++y)
        for (int x = 0; x < d->Picture().Width(); ++x)
            ASSERT_EQ(d->Picture().Pixel(x, y),
                      box.contains(x, y) ? Preview().Pixel(x - 100, y - 50) : clLime)
                << x << ", " << y;
}

// ---- the handlers -----------------------------------------------------------------------------

TEST_F(TextFormTest, OffsetFieldsEnableOkOnlyOnIntegers) {
    struct Step {
        QLineEdit* Field;
        const char* Text;
        bool Shadow;
        bool OkEnabled;
    };
    Text->Shadow->click();
    const Step steps[] = {
        {Text->Edit2, "abc", true, false},
        {Text->Edit2, "", true, false},
        {Text->Edit2, "-", true, false},
        {Text->Edit2, "4", true, true},
        {Text->Edit3, "2.5", true, false},
        {Text->Edit3, "-2147483648", true, true},
        {Text->Edit2, "2147483648", true, false},
        // The changed field reads, the other does not: the build fails on it.
        {Text->Edit3, "3", true, false},
        {Text->Edit2, "2147483647", true, true},
    };
    for (const Step& s : steps) {
        s.Field->setText(QLatin1String(s.Text));
        EXPECT_EQ(Text->Button2->isEnabled(), s.OkEnabled) << s.Text;
    }
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(TextFormTest, InvalidOffsetFromOtherControlsIsReportedAndPreviewKept) {
    Text->Shadow->click();
    const Bitmap before = Preview();
    Text->Edit2->setText(QStringLiteral("x1"));
    EXPECT_FALSE(Text->Button2->isEnabled());
    EXPECT_TRUE(Dialogs.Errors.empty());
    Text->Edit1->setText(QStringLiteral("Inny tekst"));
    Settle();
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].first, TForm1::AppTitle());
    EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("'x1' is not a valid integer value."));
    EXPECT_TRUE(SamePicture(Preview(), before));
    // "OK" stays disabled until the offsets read again.
    EXPECT_FALSE(Text->Button2->isEnabled());
    Text->Bold->click();
    Settle();
    EXPECT_EQ(Dialogs.Errors.size(), 2u);
    EXPECT_FALSE(Text->Button2->isEnabled());
    Text->Edit2->setText(QStringLiteral("1"));
    EXPECT_TRUE(Text->Button2->isEnabled());
    EXPECT_EQ(Preview().Width(), QFontMetrics(ToQFont(Text->Options().Font))
                                         .horizontalAdvance(QStringLiteral("Inny tekst")) +
                                     10);
    // Without a shadow the offsets are not read.
    Text->Edit2->setText(QStringLiteral("x"));
    Text->Shadow->click();
    EXPECT_FALSE(Text->GroupBox3->isVisibleTo(Text));
    Text->Edit1->setText(QStringLiteral("Znowu"));
    Settle();
    EXPECT_EQ(Dialogs.Errors.size(), 2u);
}

TEST_F(TextFormTest, OkWithAnUnreadableOffsetReportsAndStaysOpen) {
    // Reading with no shadow leaves "OK" on; the shadow then makes the build fail at "OK".
    Text->Edit2->setText(QStringLiteral("?"));
    Text->Edit3->setText(QStringLiteral("1"));
    ASSERT_TRUE(Text->Button2->isEnabled());
    Bitmap picture(40, 40);
    const Bitmap before = picture;
    EXPECT_FALSE(Press(picture, 0, 0, [&] {
        Text->Shadow->click();
        Dialogs.Errors.clear();
        ClickOk();
        EXPECT_TRUE(Text->isVisible());
        EXPECT_EQ(Dialogs.Errors.size(), 1u);
        Text->close();
    }));
    EXPECT_TRUE(SamePicture(picture, before));
}

TEST_F(TextFormTest, FontSizeField) {
    auto height = [&] { return Preview().Height() - 10; };
    auto setSize = [&](const char* text) { Text->FontSize->SetText(QLatin1String(text)); };
    struct Row {
        const char* Typed;
        const char* Shown; // the field's text after the change
        int Pixels;        // the font's pixel size; 0: the application font's
    };
    const Row rows[] = {{"20", "20", 27},    {"8", "8", 11}, {"", "0", 0},
                        {"255", "255", 340}, {"-", "-", 1},  {"999", "999", 1332}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Typed);
        setSize(r.Typed);
        EXPECT_EQ(Text->FontSize->text(), QLatin1String(r.Shown));
        QFont want(QStringLiteral("Liberation Sans"));
        want.setPixelSize(r.Pixels > 0 ? r.Pixels
                                       : qRound(QGuiApplication::font().pointSizeF() * 96 / 72));
        EXPECT_EQ(height(), QFontMetrics(want).height());
    }
    // Losing focus brings the size into its range.
    setSize("0");
    Text->FontSize->BringIntoRange();
    EXPECT_EQ(Text->FontSize->text(), QStringLiteral("1"));
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(TextFormTest, SwatchesShareOneColourDialogStartingAtItsLastColour) {
    Dialogs.Colors = {clRed, std::nullopt, clBlue, clYellow};
    Text->Panel1Click();
    EXPECT_EQ(Text->TextColor(), clRed);
    Text->Panel2Click(); // cancelled: nothing changes
    EXPECT_EQ(Text->BackgroundColor(), clWhite);
    Text->Panel2Click();
    EXPECT_EQ(Text->BackgroundColor(), clBlue);
    Text->Panel3Click();
    EXPECT_EQ(Text->ShadowColor(), clYellow);
    EXPECT_EQ(Dialogs.ColorStarts, (std::vector<TColor>{clBlack, clRed, clRed, clBlue}));
    // The preview follows: background blue, letters red.
    EXPECT_EQ(Preview().Pixel(0, 0), clBlue);
    bool red = false;
    for (int y = 0; y < Preview().Height(); ++y)
        for (int x = 0; x < Preview().Width(); ++x) red |= Preview().Pixel(x, y) == clRed;
    EXPECT_TRUE(red);
    EXPECT_EQ(Text->Panel1->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(Text->Panel2->palette().color(QPalette::Window), QColor(Qt::blue));
}

TEST_F(TextFormTest, StyleButtonsChangeTheLetters) {
    const Bitmap plain = Preview();
    for (QToolButton* b : {Text->Bold, Text->Italic, Text->Under, Text->Strike}) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->click();
        EXPECT_FALSE(SamePicture(Preview(), plain));
        b->click();
        EXPECT_TRUE(SamePicture(Preview(), plain));
    }
    // Underline and strike-out draw a line across the whole text.
    auto longestRun = [&](int y) {
        int best = 0, run = 0;
        for (int x = 0; x < Preview().Width(); ++x) {
            run = Preview().Pixel(x, y) != clWhite ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    for (QToolButton* b : {Text->Under, Text->Strike}) {
        b->click();
        int widest = 0;
        for (int y = 0; y < Preview().Height(); ++y) widest = std::max(widest, longestRun(y));
        EXPECT_GE(widest, Preview().Width() - 12) << b->objectName().toStdString();
        b->click();
    }
}

// ---- bad input ------------------------------------------------------------------------------

TEST_F(TextFormTest, PreviewsPastTheBitmapLimitsFailCleanly) {
    struct Case {
        const char* Name;
        QString Text;
        const char* Size;
    };
    const Case cases[] = {{"TheLongestLine", QString(32767, QLatin1Char('W')), "10"},
                          {"LongTextAtSize255", QString(300, QLatin1Char('m')), "255"}};
    Bitmap picture(30, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Errors.clear();
        Text->Edit1->setText(QStringLiteral("ok"));
        Text->FontSize->SetText(QLatin1String(c.Size));
        const Bitmap before = Preview();
        ASSERT_TRUE(Dialogs.Errors.empty());
        Text->Edit1->setText(c.Text);
        EXPECT_EQ(Text->Edit1->text().size(), c.Text.size());
        Settle();
        ASSERT_EQ(Dialogs.Errors.size(), 1u);
        EXPECT_EQ(Dialogs.Errors[0].second, QStringLiteral("Obrazek jest zbyt duży."));
        EXPECT_TRUE(SamePicture(Preview(), before));
        // "OK" builds once more and fails the same way: nothing is drawn, the dialog stays.
        const Bitmap document = picture;
        EXPECT_FALSE(Press(picture, 0, 0, [&] {
            ClickOk();
            EXPECT_TRUE(Text->isVisible());
            Text->close();
        }));
        EXPECT_TRUE(SamePicture(picture, document));
        EXPECT_EQ(Dialogs.Errors.size(), 2u);
    }
}

// The field holds as many characters as the single-line edit it stands for: 32,767, typed,
// set or pasted.
TEST_F(TextFormTest, TheFieldHoldsAtMost32767Characters) {
    EXPECT_EQ(Text->Edit1->maxLength(), 32767);
    Text->Edit1->setText(QString(40000, QLatin1Char('i')));
    EXPECT_EQ(Text->Edit1->text().size(), 32767);
    Text->Edit1->clear();
    QApplication::clipboard()->setText(QString(40000, QLatin1Char('l')));
    Text->Edit1->setFocus();
    QTest::keyClick(Text->Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Text->Edit1->text() == QString(32767, QLatin1Char('l')));
    QTest::keyClick(Text->Edit1, Qt::Key_X);
    EXPECT_EQ(Text->Edit1->text().size(), 32767);
    Settle();
}

// A full field of one letter and 32,766 combining marks shapes slowly (one line of it takes
// Qt a fifth of a second and more each time). A keystroke there leaves the window to its
// events while the preview is built; keys typed meanwhile end in one preview of the text as it
// stands.
TEST_F(TextFormTest, ALineThatShapesSlowlyLeavesTheWindowRunningWhileItsPreviewIsBuilt) {
    const QString marks = QLatin1Char('a') + QString(32766, QChar(0x0301));
    const auto expected = [&] {
        QtTextRenderer renderer;
        return BuildTextPreview(Text->Options(), renderer).Picture;
    };
    Text->Shadow->click();
    Text->Edit1->setText(marks);
    EXPECT_TRUE(SamePicture(Preview(), expected()));
    Text->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Text));
    Text->Edit1->setFocus();
    Text->Edit1->end(false);

    int ticks = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start();
    QTest::keyClick(Text->Edit1, Qt::Key_Backspace);
    EXPECT_TRUE(Text->PreviewPending()) << "the keystroke waited for the preview";
    Settle();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(Text->Edit1->text(), marks.left(32766));
    EXPECT_TRUE(SamePicture(Preview(), expected()));

    // Typed as a keyboard types a mark: a key with that character as its text.
    const auto type = [&](char16_t mark) {
        QTest::sendKeyEvent(QTest::Click, Text->Edit1, Qt::Key_unknown, QString(QChar(mark)),
                            Qt::NoModifier);
    };
    type(u'\u0302');
    QTest::keyClick(Text->Edit1, Qt::Key_Backspace);
    type(u'\u0303');
    Settle();
    beat.stop();
    EXPECT_EQ(Text->Edit1->text(), marks.left(32766) + QChar(0x0303));
    EXPECT_TRUE(SamePicture(Preview(), expected()));
    EXPECT_TRUE(Dialogs.Errors.empty());
    Text->hide();
}

TEST_F(TextFormTest, ExtremeOffsetsAndEmptyText) {
    Text->Shadow->click();
    const Bitmap withShadow = Preview();
    Text->Shadow->click();
    const Bitmap plain = Preview();
    Text->Shadow->click();
    for (const char* offset : {"2147483647", "-2147483648"}) {
        Text->Edit2->setText(QLatin1String(offset));
        Text->Edit3->setText(QLatin1String(offset));
        EXPECT_TRUE(Text->Button2->isEnabled());
        // The shadow lies far outside: the preview is the text alone.
        EXPECT_TRUE(SamePicture(Preview(), plain)) << offset;
    }
    Text->Edit2->setText(QStringLiteral("2"));
    Text->Edit3->setText(QStringLiteral("2"));
    EXPECT_TRUE(SamePicture(Preview(), withShadow));

    Text->Edit1->setText(QString());
    EXPECT_EQ(Preview().Width(), 10);
    EXPECT_EQ(Preview().Height(), 25);
    for (int y = 0; y < Preview().Height(); ++y)
        for (int x = 0; x < Preview().Width(); ++x) EXPECT_EQ(Preview().Pixel(x, y), clWhite);
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(TextFormTest, LettersLeaveTheDeviceFormatsFourthByteZero) {
    // Qt keeps coverage in that byte; left there it shows and copies as another colour.
    QtTextRenderer renderer;
    TextFont font;
    font.Size = 20;
    Bitmap bmp(80, 60);
    renderer.Write(bmp, 4, 2, font, "Ag", clNavy);
    int ink = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            ASSERT_EQ(bmp.ScanLine(y)[4 * x + 3], 0) << x << ", " << y;
            ink += bmp.Pixel(x, y) != clWhite;
        }
    EXPECT_GT(ink, 50);
    Bitmap other(10, 10, PixelFormat::Bit24);
    EXPECT_THROW(renderer.Write(other, 0, 0, font, "A", clBlack), std::invalid_argument);
}

// ---- the font list and the preview's box ------------------------------------------------------

TEST_F(TextFormTest, FontListHoldsTheInstalledFamiliesInOrder) {
    QStringList items;
    for (int i = 0; i < Text->FontBox->count(); ++i) items << Text->FontBox->itemText(i);
    for (const char* family :
         {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"})
        EXPECT_TRUE(items.contains(QLatin1String(family))) << family;
    for (int i = 1; i < items.size(); ++i)
        EXPECT_LE(QString::compare(items[i - 1], items[i], Qt::CaseInsensitive), 0) << i;
    EXPECT_EQ(items.size(), QSet<QString>(items.begin(), items.end()).size());
    EXPECT_FALSE(Text->FontBox->isEditable());
    // Choosing a family rebuilds the preview in it.
    const int width = Preview().Width();
    Text->FontBox->setCurrentIndex(items.indexOf(QStringLiteral("Liberation Mono")));
    EXPECT_EQ(Text->Options().Font.Name, "Liberation Mono");
    EXPECT_NE(Preview().Width(), width);
}

TEST_F(TextFormTest, FontListItemIsNameInArialThenNameInItself) {
    const QRect rect(0, 0, 400, 15);
    TextFont arial8;
    arial8.Size = 8;
    for (const char* family : {"Liberation Mono", "Liberation Serif", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        const int index = Text->FontBox->findText(QLatin1String(family));
        ASSERT_GE(index, 0);
        QImage image(rect.size(), QImage::Format_RGB32);
        QPainter p(&image);
        Text->FontBoxDrawItem(p, rect, index, false);
        p.end();
        const QRgb base = Text->FontBox->palette().color(QPalette::Base).rgb();
        EXPECT_EQ(image.pixel(0, 0), base);
        // Ink of the first half in Arial 8 from x = 3, of the second half in the family's own
        // font from x = 3 + w; the ink ends where the family's own advance says.
        const QString lead = QLatin1String(family) + QStringLiteral(" - ");
        const int w = QFontMetrics(ToQFont(arial8)).horizontalAdvance(lead);
        TextFont own = arial8;
        own.Name = family;
        const int ownWidth = QFontMetrics(ToQFont(own)).horizontalAdvance(QLatin1String(family));
        int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != base) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GE(left, 3);
        EXPECT_LE(left, 4);
        EXPECT_LE(right, 3 + w + ownWidth);
        EXPECT_GE(right, 3 + w + ownWidth - 3);
        EXPECT_GE(top, 0);
        EXPECT_LT(bottom, 15);
        // The gap between the halves: the " - " ends before 3 + w.
        bool inkAtJoin = false;
        for (int y = 0; y < image.height(); ++y) inkAtJoin |= image.pixel(3 + w - 1, y) != base;
        EXPECT_FALSE(inkAtJoin);
    }
    // A selected item is drawn on the highlight.
    QImage image(rect.size(), QImage::Format_RGB32);
    QPainter p(&image);
    Text->FontBoxDrawItem(p, rect, 0, true);
    p.end();
    EXPECT_EQ(image.pixel(0, 0), Text->FontBox->palette().color(QPalette::Highlight).rgb());
}

TEST_F(TextFormTest, PreviewBoxShowsTheHatchThroughATransparentPreview) {
    Text->Edit1->setText(QStringLiteral("I"));
    Settle();
    auto grab = [&] {
        return Text->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage opaque = grab();
    const Bitmap first = Preview();
    Text->CheckBox1->click();
    EXPECT_TRUE(SamePicture(first, Preview()));
    const QImage clear = grab();
    const QSize box = Text->Image1->size();
    const QSize pic(Preview().Width(), Preview().Height());
    const QPoint at((box.width() - pic.width()) / 2, (box.height() - pic.height()) / 2);
    int hatchOutside = 0, hatchInsideOpaque = 0, hatchInsideClear = 0;
    const QRgb silver = qRgb(192, 192, 192);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const bool inside = QRect(at, pic).contains(x, y);
            if (!inside) hatchOutside += opaque.pixel(x, y) == silver;
            if (inside) hatchInsideOpaque += opaque.pixel(x, y) == silver;
            if (inside) hatchInsideClear += clear.pixel(x, y) == silver;
            if (inside && Preview().Pixel(x - at.x(), y - at.y()) != clWhite) {
                ASSERT_EQ(clear.pixel(x, y), opaque.pixel(x, y))
                    << x << ", " << y << " " << std::hex << Preview().Pixel(x - at.x(), y - at.y())
                    << " at " << at.x() << "," << at.y();
            }
        }
    EXPECT_GT(hatchOutside, 500);
    EXPECT_EQ(hatchInsideOpaque, 0);
    EXPECT_GT(hatchInsideClear, 20);
}

} // namespace
