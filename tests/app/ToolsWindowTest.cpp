// The tools through the real windows: the tool bar and menu, the option panels, and simulated
// mouse events on a document's image at zoom 1 and at zoom 2.
#include "ShellFixture.h"

#include "app/Cursors.h"
#include "effects/EffectCommands.h"
#include "support/CLocale.h"
#include "ui/ExTrackBar.h"
#include "ui/TextFormU.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

using namespace rasto;

namespace {

class ToolsWindowTest : public ShellTest {
protected:
    // A white 24-bit document of w x h shown at `zoom` ("1,0", "2,0").
    TChild* Doc(int w, int h, const char* zoom = "1,0") {
        TChild* d = New(w, h, 4, clWhite);
        d->Modified = false;
        if (QString::fromLatin1(zoom) != QStringLiteral("1,0")) {
            d->Edit1 = QString::fromLatin1(zoom);
            d->SetImageSize(static_cast<int>(w * d->Zoom()), static_cast<int>(h * d->Zoom()));
        }
        QApplication::processEvents();
        return d;
    }
    void Select(const char* button) { Button(button)->click(); }
    // Control pixels of image pixel (x, y).
    static QPoint At(TChild* d, int x, int y) {
        const double z = d->Zoom();
        return QPoint(static_cast<int>(x * z), static_cast<int>(y * z));
    }
    void Press(TChild* d, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(d->Image, b, Qt::NoModifier, At(d, x, y));
    }
    void MoveTo(TChild* d, int x, int y) { QTest::mouseMove(d->Image, At(d, x, y)); }
    void Release(TChild* d, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(d->Image, b, Qt::NoModifier, At(d, x, y));
    }
    void Drag(TChild* d, QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton) {
        Press(d, from.x(), from.y(), b);
        MoveTo(d, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        MoveTo(d, to.x(), to.y());
        Release(d, to.x(), to.y(), b);
    }
    bool UndoOn() const { return Item("Cofnij1")->isEnabled(); }
};

const char* const kZooms[] = {"1,0", "2,0"};

} // namespace

TEST_F(ToolsWindowTest, BarAndMenuShareOneActionPerToolAndStartWithTheArrow) {
    const auto tools = Tools();
    const QList<QAction*> items = Menu("Narzdzia1")->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(tools.size()));
    for (std::size_t i = 0; i < tools.size(); ++i) {
        QToolButton* b = Button(tools[i].Button);
        ASSERT_NE(b, nullptr) << tools[i].Button;
        EXPECT_EQ(b->defaultAction(), items[static_cast<qsizetype>(i)]) << tools[i].Button;
        EXPECT_EQ(items[static_cast<qsizetype>(i)]->objectName(), QLatin1String(tools[i].MenuItem));
        EXPECT_EQ(items[static_cast<qsizetype>(i)]->text(), QString::fromUtf8(tools[i].Caption));
        EXPECT_FALSE(b->isEnabled()) << "no document yet";
    }
    EXPECT_TRUE(Button("ToolButton4")->isChecked());
    EXPECT_FALSE(Menu("Narzdzia1")->menuAction()->isVisible());
    Doc(20, 20);
    EXPECT_TRUE(Button("ToolButton5")->isEnabled());
    EXPECT_TRUE(Menu("Narzdzia1")->menuAction()->isVisible());
    // The menu item selects as the button does, and one button is down at a time.
    Item("Pdzel1")->trigger();
    EXPECT_EQ(Form->CurrentTool(), ToolId::tlBrush);
    EXPECT_TRUE(Button("ToolButton5")->isChecked());
    EXPECT_FALSE(Button("ToolButton4")->isChecked());
}

TEST_F(ToolsWindowTest, SelectionSetsPanelCaptionSliderAndCursor) {
    struct Case {
        const char* Button;
        bool PenSize, ElipRect;
        const char* Caption;
        int Slider; // 0: unchanged
        Qt::CursorShape Shape;
        int Slot;
    };
    const Case cases[] = {
        {"ToolButton5", true, false, "Pen Size:", 10, Qt::BitmapCursor, crBrush},
        {"ToolButton6", false, false, nullptr, 1, Qt::BitmapCursor, crPen},
        {"ToolButton14", true, false, "Aero Size:", 20, Qt::BitmapCursor, crAero},
        {"ToolButton9", true, false, "Gum Size:", 50, Qt::BitmapCursor, crGum},
        {"ToolButton43", true, false, "Bulb Size:", 12, Qt::CrossCursor, 0},
        {"ToolButton8", false, true, nullptr, 0, Qt::BitmapCursor, crEllip},
        {"ToolButton12", false, true, nullptr, 0, Qt::BitmapCursor, crRect},
        {"ToolButton7", false, false, nullptr, 0, Qt::BitmapCursor, crFill},
        {"ToolButton44", false, false, nullptr, 0, Qt::BitmapCursor, crCrop},
        {"ToolButton4", false, false, nullptr, 0, Qt::ArrowCursor, 0},
    };
    TChild* d = Doc(20, 20);
    for (const Case& c : cases) {
        PenSizeBar->setValue(77);
        PenStyleBox->setCurrentIndex(0);
        Select(c.Button);
        EXPECT_EQ(PenSize->isVisible(), c.PenSize) << c.Button;
        EXPECT_EQ(ElipRect->isVisible(), c.ElipRect) << c.Button;
        if (c.Caption) {
            EXPECT_EQ(OCapt->text(), QString::fromUtf8(c.Caption));
        }
        EXPECT_EQ(PenSizeBar->value(), c.Slider ? c.Slider : 77) << c.Button;
        EXPECT_EQ(d->Image->cursor().shape(), c.Shape) << c.Button;
        if (c.Slot) {
            EXPECT_EQ(d->Image->cursor().hotSpot(), ToolCursor(c.Slot).hotSpot()) << c.Button;
        }
        if (c.ElipRect) {
            EXPECT_EQ(PenStyleBox->currentText(), QStringLiteral("Solid"));
            EXPECT_EQ(BrushStyleBox->currentText(), QStringLiteral("Clear"));
        }
    }
}

TEST_F(ToolsWindowTest, ColourBallLowersTheSliderMaximumOnlyThroughAChange) {
    TChild* d = Doc(20, 20);
    // From the grey ball the slider already stands at 12: no change, the maximum stays.
    Select("ToolButton43");
    Select("ToolButton45");
    EXPECT_EQ(PenSizeBar->value(), 12);
    EXPECT_EQ(PenSizeBar->maximum(), 255);
    // Until the user moves the slider.
    PenSizeBar->setValue(200);
    EXPECT_EQ(PenSizeBar->maximum(), 127);
    EXPECT_EQ(PenSizeBar->value(), 127);
    EXPECT_EQ(WPenSize->text(), QStringLiteral("127 px"));
    EXPECT_EQ(d->Picture().State().Pen.Width, 127);
    // From another tool the slider moves to 12, and the change lowers the maximum.
    Select("ToolButton5");
    EXPECT_EQ(PenSizeBar->maximum(), 255);
    Select("ToolButton45");
    EXPECT_EQ(PenSizeBar->value(), 12);
    EXPECT_EQ(PenSizeBar->maximum(), 127);
}

TEST_F(ToolsWindowTest, EraserAfterARectangleGetsItsWidthBack) {
    TChild* d = Doc(80, 60);
    Select("ToolButton9");
    Select("ToolButton12");
    Drag(d, {10, 10}, {30, 30});
    EXPECT_EQ(d->Picture().State().Pen.Width, 1);
    Select("ToolButton9");
    EXPECT_EQ(PenSizeBar->value(), 50);
    EXPECT_EQ(d->Picture().State().Pen.Width, 50);
}

class ToolsAtZoomTest : public ToolsWindowTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(ToolsAtZoomTest, PencilClickSetsThePixelUnderThePointer) {
    TChild* d = Doc(40, 30, GetParam());
    Form->SetPenColor(clRed);
    Form->SetBrushColor(clBlue);
    Select("ToolButton6");
    const struct {
        Qt::MouseButton Button;
        int X;
        TColor Color;
    } cases[] = {
        {Qt::LeftButton, 5, clRed}, {Qt::RightButton, 9, clBlue}, {Qt::MiddleButton, 13, clWhite}};
    // The neighbours to the right and below must stay white, which shows that a click at zoom 2
    // marks one image pixel and not a block. The middle button leaves its own pixel white too.
    for (const auto& c : cases) {
        Press(d, c.X, 7, c.Button);
        Release(d, c.X, 7, c.Button);
        EXPECT_EQ(d->Picture().Pixel(c.X, 7), c.Color) << c.X;
        EXPECT_EQ(d->Picture().Pixel(c.X + 1, 7), clWhite) << c.X;
        EXPECT_EQ(d->Picture().Pixel(c.X, 8), clWhite) << c.X;
    }
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(UndoOn());
    // The panel counts in image pixels, so the last click reads the same at both zooms.
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("13 x 7"));
}

TEST_P(ToolsAtZoomTest, ArrowMagnifierAndPickerPressesTakeNoSnapshot) {
    TChild* d = Doc(40, 30, GetParam());
    // Written straight into the picture, so neither Modified nor the undo step is touched. Red
    // differs from the starting black pen, which makes the picker's effect visible.
    d->Picture().SetPixel(3, 4, clRed);
    for (const char* b : {"ToolButton4", "ToolButton11", "ToolButton10"}) {
        Select(b);
        Press(d, 3, 4);
        Release(d, 3, 4);
        EXPECT_FALSE(d->Modified) << b;
        EXPECT_FALSE(UndoOn()) << b;
    }
    EXPECT_EQ(Form->CurrentPenColor(), clRed); // the picker's left click
}

TEST_P(ToolsAtZoomTest, MiddleButtonBrushRecordsButDrawsNothing) {
    TChild* d = Doc(40, 30, GetParam());
    Select("ToolButton5");
    const Bitmap before = d->Picture();
    Drag(d, {5, 5}, {30, 20}, Qt::MiddleButton);
    EXPECT_TRUE(SamePicture(d->Picture(), before));
    // The stroke marks the document and becomes the undo step although no pixel changed.
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(UndoOn());
}

TEST_P(ToolsAtZoomTest, RectangleDragShowsTheBandInPanelThree) {
    TChild* d = Doc(80, 60, GetParam());
    Form->SetPenColor(clGreen);
    Select("ToolButton12");
    Press(d, 10, 10);
    // Until the first move the second corner still reads (0, 0).
    EXPECT_EQ(Form->PanelText(3), QStringLiteral("(10, 10) -> (0, 0)"));
    MoveTo(d, 30, 20);
    MoveTo(d, 50, 30);
    EXPECT_EQ(Form->PanelText(3), QStringLiteral("(10, 10) -> (50, 30)"));
    Release(d, 50, 30);
    EXPECT_EQ(Form->PanelText(3), QString());
    const Bitmap& p = d->Picture();
    EXPECT_EQ(p.Pixel(10, 10), clGreen);
    // The end corner is exclusive: a drag from (10, 10) to (50, 30) covers columns 10 to 49 and
    // rows 10 to 29, so (50, 30) stays white. The inside stays white as well, since choosing this
    // tool sets the brush style to Clear.
    EXPECT_EQ(p.Pixel(49, 29), clGreen);
    EXPECT_EQ(p.Pixel(30, 10), clGreen);
    EXPECT_EQ(p.Pixel(50, 30), clWhite);
    EXPECT_EQ(p.Pixel(30, 20), clWhite);
    EXPECT_EQ(p.Pixel(20, 15), clWhite); // the first band left nothing
}

TEST_P(ToolsAtZoomTest, FillInsideAnOutlineAndWithTheRightButton) {
    TChild* d = Doc(60, 40, GetParam());
    Form->SetPenColor(clBlack);
    Select("ToolButton12");
    Drag(d, {5, 5}, {30, 25});
    // Changed only after the outline is drawn, so the black frame, columns 5 to 29 and rows 5 to
    // 24, can stop the fill.
    Form->SetPenColor(clRed);
    Form->SetBrushColor(clBlue);
    Select("ToolButton7");
    Press(d, 10, 10, Qt::RightButton);
    Release(d, 10, 10, Qt::RightButton);
    // The right button fills with the pen colour, red, unlike the pencil, whose right button draws
    // in the brush colour.
    EXPECT_EQ(d->Picture().Pixel(10, 10), clRed);
    EXPECT_EQ(d->Picture().Pixel(5, 5), clBlack);
    EXPECT_EQ(d->Picture().Pixel(40, 30), clWhite);
}

TEST_P(ToolsAtZoomTest, PickerShowsPureRedAndSetsTheSwatches) {
    TChild* d = Doc(40, 30, GetParam());
    d->Picture().SetPixel(6, 6, clRed);
    Select("ToolButton11");
    MoveTo(d, 6, 6);
    EXPECT_EQ(RValue->text(), QStringLiteral("255"));
    EXPECT_EQ(GValue->text(), QStringLiteral("0"));
    EXPECT_EQ(BValue->text(), QStringLiteral("0"));
    Press(d, 6, 6, Qt::RightButton);
    Release(d, 6, 6, Qt::RightButton);
    EXPECT_EQ(Form->CurrentBrushColor(), clRed);
    EXPECT_EQ(Form->CurrentPenColor(), clBlack);
    Press(d, 6, 6);
    Release(d, 6, 6);
    EXPECT_EQ(Form->CurrentPenColor(), clRed);
    EXPECT_EQ(d->Picture().State().Pen.Color, clRed);
    d->ImageMouseLeave();
    EXPECT_EQ(RValue->text(), QStringLiteral("--"));
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("-- x --"));
}

TEST_P(ToolsAtZoomTest, CropKeepsTheDraggedRectangle) {
    TChild* d = Doc(60, 40, GetParam());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) d->Picture().SetPixel(x, y, RGB(x * 4, y * 6, 7));
    const Bitmap before = d->Picture();
    Select("ToolButton44");
    Drag(d, {40, 30}, {10, 10});
    ASSERT_EQ(d->Picture().Width(), 30);
    ASSERT_EQ(d->Picture().Height(), 20);
    EXPECT_EQ(d->WymX, 30);
    EXPECT_EQ(d->WymY, 20);
    EXPECT_EQ(d->Picture().Pixel(0, 0), before.Pixel(10, 10));
    EXPECT_EQ(d->Picture().Pixel(29, 19), before.Pixel(39, 29));
    const double z = d->Zoom();
    EXPECT_EQ(d->ImageSize(), QSize(static_cast<int>(30 * z), static_cast<int>(20 * z)));
    EXPECT_TRUE(UndoOn());
    Form->ToolButton20Click(Active());
    EXPECT_EQ(d->Picture().Width(), 60);
}

TEST_P(ToolsAtZoomTest, TextToolPutsTheDialogsTextAtThePressOrNothingOnCancel) {
    TChild* d = Doc(200, 60, GetParam());
    Select("ToolButton13");
    const Bitmap white = d->Picture();
    TTextForm* text = Find<TTextForm>("TextForm");
    QTimer::singleShot(0, text, [text] { text->close(); });
    Press(d, 10, 10);
    Release(d, 10, 10);
    EXPECT_TRUE(SamePicture(d->Picture(), white));
    EXPECT_TRUE(d->Modified);
    EXPECT_TRUE(UndoOn());
    QTimer::singleShot(0, text, [text] { text->Button2->click(); });
    Press(d, 10, 10);
    Release(d, 10, 10);
    int ink = 0, above = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (d->Picture().Pixel(x, y) != clWhite) (y < 15 || x < 15 ? above : ink)++;
    EXPECT_GT(ink, 20);
    EXPECT_EQ(above, 0); // the letters start 5 pixels inside the preview put at (10, 10)
}

// Test names cannot contain the comma of "1,0", so the first character picks a word instead.
INSTANTIATE_TEST_SUITE_P(Zooms, ToolsAtZoomTest, ::testing::ValuesIn(kZooms),
                         [](const auto& info) { return info.param[0] == '1' ? "One" : "Two"; });

// The order in which watched controls are painted.
class PaintOrder : public QObject {
public:
    std::vector<std::pair<QObject*, QRect>> Paints;
    void Watch(QWidget* w) { w->installEventFilter(this); }
    bool Painted(QObject* w) const {
        return std::any_of(Paints.begin(), Paints.end(),
                           [w](const auto& p) { return p.first == w; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            Paints.emplace_back(watched, static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
};

struct MoveCase {
    const char* Name;
    const char* Button;
    std::vector<int> Panels; // the panels whose texts the move changes
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.Name;
}

class MovePaintTest : public ToolsWindowTest, public ::testing::WithParamInterface<MoveCase> {};

// A move of a drag shows its change of the picture at once, in the move's own handling, and the
// status texts that come with it after that: the texts are set when the move has been handled,
// and their panels painted after the picture.
TEST_P(MovePaintTest, ThePictureIsPaintedBeforeTheTexts) {
    TChild* d = Doc(80, 60);
    Form->SetPenColor(clRed);
    Select(GetParam().Button);
    d->ImageMouseDown(Qt::LeftButton, 10, 10);
    QApplication::processEvents();
    std::vector<QString> before;
    for (int panel : GetParam().Panels) before.push_back(Form->PanelText(panel));
    PaintOrder order;
    order.Watch(d->Image);
    for (int panel : GetParam().Panels) order.Watch(StatusBar->Panel(panel));

    d->ImageMouseMove(40, 30);
    ASSERT_FALSE(order.Paints.empty()) << "nothing painted before the event loop ran";
    EXPECT_EQ(order.Paints.front().first, d->Image);
    EXPECT_TRUE(order.Paints.front().second.contains(QPoint(39, 29)));
    for (int panel : GetParam().Panels)
        EXPECT_FALSE(order.Painted(StatusBar->Panel(panel))) << "panel " << panel << " first";
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("40 x 30"));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(Form->PanelText(GetParam().Panels[i]), before[i]) << GetParam().Panels[i];

    QApplication::processEvents();
    for (int panel : GetParam().Panels)
        EXPECT_TRUE(order.Painted(StatusBar->Panel(panel))) << panel;
    // The screen shows the picture as it now is, changed under the pointer.
    const QImage shown = d->Image->grab(QRect(37, 27, 5, 5)).toImage();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb q = shown.pixel(x, y);
            ASSERT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)), d->Picture().Pixel(37 + x, 27 + y))
                << x << "," << y;
        }
    EXPECT_NE(d->Picture().Pixel(39, 29), clWhite);
    d->ImageMouseUp(Qt::LeftButton, 40, 30);
}

const MoveCase kMoves[] = {
    {"pencil", "ToolButton6", {1}},
    {"brush", "ToolButton5", {1}},
    {"rectangle", "ToolButton12", {1, 3}},
};

INSTANTIATE_TEST_SUITE_P(Tools, MovePaintTest, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ToolsWindowTest, PointerColumnsMapToImageColumnsAtZoomTwo) {
    TChild* d = Doc(40, 30, "2,0");
    // The pointer is divided by the zoom and halves round to the even neighbour: 3 / 2 = 1.5 gives
    // 2, 5 / 2 = 2.5 also gives 2, and 7 / 2 = 3.5 gives 4. Row 9 gives 4.5 and so 4. Cutting off
    // the fraction would turn 3 into 1, and rounding halves up would turn 5 into 3.
    for (auto [pointer, image] : {std::pair{3, 2}, {4, 2}, {5, 2}, {7, 4}, {1, 0}}) {
        QTest::mouseMove(d->Image, QPoint(pointer, 9));
        EXPECT_EQ(Form->PanelText(1), QStringLiteral("%1 x 4").arg(image)) << pointer;
    }
}

// Under the C library's own locale and under the Polish one, which Qt sets from the environment.
class MagnifierTest : public ToolsWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MagnifierTest, StepsTheZoomAndSizesTheImage) {
    ScopedCLocale locale(GetParam());
    ASSERT_TRUE(locale.On());
    TChild* d = Doc(100, 50);
    Select("ToolButton10");
    for (int i = 0; i < 17; ++i) {
        QTest::mouseClick(d->Image, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        if (i == 13) {
            EXPECT_EQ(d->Edit1, QStringLiteral("8,0"));
        }
    }
    EXPECT_EQ(d->Edit1, QStringLiteral("8,0"));
    EXPECT_EQ(d->ImageSize(), QSize(800, 400));
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("800%"));
    // Back down by halves too.
    for (const char* expected : {"7,5", "7,0", "6,5"}) {
        QTest::mouseClick(d->Image, Qt::RightButton, Qt::NoModifier, QPoint(0, 0));
        EXPECT_EQ(d->Edit1, QLatin1String(expected));
    }
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("650%"));
    d->Edit1 = QStringLiteral("1,0");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(d->Image, Qt::RightButton, Qt::NoModifier, QPoint(0, 0));
    EXPECT_EQ(d->Edit1, QStringLiteral("0,5"));
    EXPECT_EQ(d->ImageSize(), QSize(50, 25));
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("50%"));
    EXPECT_FALSE(d->Modified);
}

INSTANTIATE_TEST_SUITE_P(Locales, MagnifierTest, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return LocaleCaseName(info.param); });

TEST_F(ToolsWindowTest, EveryToolPaintsOnEveryPictureType) {
    for (int type = 0; type <= 4; ++type) {
        TChild* d = Doc(50, 40);
        d->close();
        Settle();
        // Uses New directly, because Doc makes only type 4 documents.
        d = New(50, 40, type, clWhite);
        Form->SetPenColor(clRed);
        Form->SetBrushColor(clBlue);
        // The magnifier and the crop would change the zoom or the picture's size for the tools
        // after them, and the width is checked at the end.
        for (const ToolInfo& t : Tools()) {
            // The text tool's dialog is tested with the text tool.
            if (t.Id == ToolId::tlZoom || t.Id == ToolId::tlCrop || t.Id == ToolId::tlText)
                continue;
            // The picker's click sets a swatch; every tool starts from the same two.
            Form->SetPenColor(clRed);
            Form->SetBrushColor(clBlue);
            Select(t.Button);
            Drag(d, {5, 5}, {25, 20});
        }
        EXPECT_EQ(d->Picture().Width(), 50);
        // The ball's rim in the pen swatch after the last drag, as near as the type holds it.
        const Bitmap& p = d->Picture();
        // The ball is centred where the drag ended, (25, 20), with the radius 12 its tool sets, so
        // its leftmost point is (13, 20). Passing red through PixelValue and ValueColor gives the
        // colour this picture type really stores for it.
        EXPECT_EQ(p.Pixel(25 - 12, 20), p.ValueColor(p.PixelValue(clRed))) << type;
        // Cleared so that closing does not ask about saving.
        d->Modified = false;
        d->close();
        Settle();
    }
}

TEST_F(ToolsWindowTest, CropToNothingLeavesAPictureEveryCommandSurvives) {
    TChild* d = Doc(30, 20);
    Select("ToolButton44");
    Drag(d, {5, 2}, {5, 15});
    ASSERT_EQ(d->Picture().Width(), 0);
    EXPECT_EQ(d->WymX, 0);
    QApplication::processEvents();
    d->Image->repaint();
    // Every other tool, the undo and redo, and a repaint.
    for (const ToolInfo& t : Tools()) {
        if (t.Id == ToolId::tlCrop || t.Id == ToolId::tlText) continue;
        Select(t.Button);
        Drag(d, {1, 1}, {3, 3});
    }
    Form->ToolButton20Click(Active());
    Form->ToolButton23Click(Active());
    ASSERT_EQ(d->Picture().Width(), 0);
    // Every effect and depth, copy, and a save in every format: each works or reports an error.
    for (const EffectCommand& e : kEffectCommands) Form->RunEffect(Active(), e);
    for (int i = 0; i < static_cast<int>(kDepthCommands.size()); ++i)
        Form->ColorDepthClick(Active(), i);
    Form->ToolButton19Click(Active());
    EXPECT_EQ(d->Picture().Width() * d->Picture().Height(), 0);
    QTemporaryDir dir;
    for (const char* name : {"e.bmp", "e.jpg", "e.gif", "e.pcx"}) {
        try {
            Form->SaveAs(d, dir.filePath(QLatin1String(name)));
        } catch (const std::exception& ex) {
            EXPECT_STREQ(ex.what(), "Nie można zapisać pliku.") << name;
        }
    }
    d->Image->repaint();
    EXPECT_TRUE(d->Modified || d->windowTitle().endsWith(QLatin1String("e.pcx")));
}

// ---- a drag cut short ---------------------------------------------------------------------------

// What cuts a rectangle's drag short while its button is down.
enum class Cut {
    ModalDialog,    // a modal dialog shows; the button is released over it
    FocusLeaves,    // another window becomes the active one; the button is released there
    Escape,         // Escape, the button still down
    ReleaseLost,    // the release goes elsewhere (a menu that held the pointer)
    CloseCancelled, // the document's window is closed, its save prompt answered "Anuluj"
    AltF4Cancelled, // "Za&mknij" (Alt+F4), the save prompt answered "Anuluj"
    Undo,           // Ctrl+Z, the button still down
    Effect,         // "&Negatyw", the button still down
};

struct CutCase {
    const char* Name;
    Cut How;
    bool EndsAtOnce; // or at the next move on the picture
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.Name;
}

const CutCase kCuts[] = {
    {"ModalDialog", Cut::ModalDialog, true},
    {"FocusLeaves", Cut::FocusLeaves, true},
    {"Escape", Cut::Escape, true},
    {"ReleaseLost", Cut::ReleaseLost, false},
    {"CloseCancelled", Cut::CloseCancelled, true},
    {"AltF4Cancelled", Cut::AltF4Cancelled, true},
    {"Undo", Cut::Undo, true},
    {"Effect", Cut::Effect, true},
};

class DragCutTest : public ToolsWindowTest, public ::testing::WithParamInterface<CutCase> {
protected:
    // The button is let go over another widget, so the next moves carry none.
    static void LetGoOver(QWidget* w) { QTest::mouseRelease(w, Qt::LeftButton); }
};

// The drag ends once, as if released at its last point: the rectangle to (20, 15) is drawn, the
// band and panel 3 go, and moves and a click afterwards draw nothing more.
TEST_P(DragCutTest, EndsOnceAsIfReleasedAtItsLastPoint) {
    const CutCase& c = GetParam();
    Form->SetPenColor(clRed);
    // The picture a whole drag leaves, on a twin document.
    TChild* twin = Doc(40, 30);
    Select("ToolButton12");
    Drag(twin, {5, 5}, {20, 15});
    if (c.How == Cut::Effect) {
        Trigger("Negatyw1"); // which selects the arrow
        Select("ToolButton12");
    }
    const Bitmap expected = c.How == Cut::Undo ? Doc(40, 30)->Picture() : twin->Picture();
    TChild* d = Doc(40, 30);
    Press(d, 5, 5);
    MoveTo(d, 12, 10);
    MoveTo(d, 20, 15);
    ASSERT_EQ(Form->PanelText(3), QStringLiteral("(5, 5) -> (20, 15)"));
    ASSERT_TRUE(Form->Drag().IsDrawing);

    bool held = true; // the button is still down over the picture
    switch (c.How) {
    case Cut::ModalDialog: {
        QDialog dialog(Form.get());
        dialog.setModal(true);
        dialog.show();
        QApplication::processEvents();
        EXPECT_FALSE(Form->Drag().IsDrawing);
        LetGoOver(&dialog);
        held = false;
        break;
    }
    case Cut::FocusLeaves: {
        QWidget other;
        other.resize(100, 100);
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_FALSE(Form->Drag().IsDrawing);
        LetGoOver(&other);
        held = false;
        QApplication::setActiveWindow(Form.get());
        break;
    }
    case Cut::Escape:
        QTest::keyClick(Form.get(), Qt::Key_Escape);
        break;
    case Cut::ReleaseLost:
        LetGoOver(StatusBar);
        held = false;
        EXPECT_TRUE(Form->Drag().IsDrawing); // nothing told the picture yet
        QTest::mouseMove(d->Image, At(d, 24, 19));
        QTest::mouseMove(d->Image, At(d, 25, 20));
        break;
    case Cut::CloseCancelled:
        Dialogs.Answers = {Dialogs::Answer::Cancel};
        EXPECT_FALSE(d->close());
        break;
    case Cut::AltF4Cancelled:
        Dialogs.Answers = {Dialogs::Answer::Cancel};
        QTest::keyClick(Form.get(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(Dialogs.Questions.size(), 1u);
        break;
    case Cut::Undo:
        QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
        break;
    case Cut::Effect:
        Trigger("Negatyw1");
        break;
    }
    EXPECT_FALSE(Form->Drag().IsDrawing);
    EXPECT_EQ(Form->PanelText(3), QString());
    EXPECT_TRUE(SamePicture(d->Picture(), expected)) << "not the rectangle to the last point";
    if (c.How == Cut::Undo) {
        EXPECT_FALSE(UndoOn());
        EXPECT_TRUE(Item("Powtrz1")->isEnabled());
    }
    if (held) {
        // Moves with the button still down, then its release: no band, nothing drawn.
        MoveTo(d, 30, 25);
        Release(d, 30, 25);
    }
    // With no button down a move goes through the cursor, which Qt moves only to a new place.
    QTest::mouseMove(d->Image, At(d, 34, 27));
    QTest::mouseMove(d->Image, At(d, 35, 28));
    EXPECT_EQ(Form->PanelText(3), QString());
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("35 x 28"));
    // A click keeps nothing of its band.
    Press(d, 30, 25);
    Release(d, 30, 25);
    EXPECT_TRUE(SamePicture(d->Picture(), expected));
    EXPECT_TRUE(Form->Documents().contains(d));
}

INSTANTIATE_TEST_SUITE_P(Cuts, DragCutTest, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the mouse wheel ----------------------------------------------------------------------------

class WheelTest : public ToolsWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    // One notch of the wheel (120) over `at` of the image control, turned away from the user when
    // `notches` is positive.
    static void Turn(TChild* d, QPoint at, int notches, Qt::KeyboardModifiers keys) {
        Send(d, at, 120 * notches, keys);
    }
    // A turn of `delta`, as the window system delivers it: to the widget under the pointer, from
    // which it goes up to the scroll box.
    static void Send(TChild* d, QPoint at, int delta, Qt::KeyboardModifiers keys) {
        QWheelEvent e(QPointF(at), QPointF(d->Image->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, keys, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        // Through notify: sendEvent would make it not spontaneous, and such a one stays put.
        qApp->notify(d->Image, &e);
    }
    static QPoint Scrolled(TChild* d) {
        return {d->ScrollBox1->horizontalScrollBar()->value(),
                d->ScrollBox1->verticalScrollBar()->value()};
    }
};

// Ctrl+wheel steps the zoom as the magnifier does, with its texts and panel 2, and the picture's
// point under the pointer stays under it.
TEST_P(WheelTest, CtrlWheelZoomsByTheMagnifiersStepsKeepingThePointUnderThePointer) {
    ScopedCLocale locale(GetParam());
    ASSERT_TRUE(locale.On());
    TChild* d = Doc(1000, 800);
    QWidget* view = d->ScrollBox1->viewport();
    ASSERT_LT(view->width(), 1000);
    // The pointer over picture point (300, 200), the picture scrolled by (100, 50).
    d->ScrollBox1->horizontalScrollBar()->setValue(100);
    d->ScrollBox1->verticalScrollBar()->setValue(50);
    const QPoint pointer = d->Image->mapTo(view, QPoint(300, 200));
    ASSERT_EQ(pointer, QPoint(200, 150));
    struct Step {
        int Notches;
        const char* Zoom;
        const char* Panel;
    };
    for (const Step& s : {Step{1, "1,5", "150%"}, Step{1, "2,0", "200%"}, Step{2, "3,0", "300%"},
                          Step{-1, "2,5", "250%"}, Step{-3, "1,0", "100%"}}) {
        Turn(d, d->Image->mapFrom(view, pointer), s.Notches, Qt::ControlModifier);
        EXPECT_EQ(d->Edit1, QLatin1String(s.Zoom));
        EXPECT_EQ(Form->PanelText(2), QLatin1String(s.Panel));
        const double z = d->Zoom();
        EXPECT_EQ(d->ImageSize(), QSize(int(1000 * z), int(800 * z))) << s.Zoom;
        const QPointF under = QPointF(d->Image->mapFrom(view, pointer)) / z;
        EXPECT_NEAR(under.x(), 300, 1) << s.Zoom;
        EXPECT_NEAR(under.y(), 200, 1) << s.Zoom;
    }
    // Half a notch does nothing until the other half comes; the ends stay at 0,5 and 8,0.
    Send(d, QPoint(10, 10), 60, Qt::ControlModifier);
    EXPECT_EQ(d->Edit1, QStringLiteral("1,0"));
    Send(d, QPoint(10, 10), 60, Qt::ControlModifier);
    EXPECT_EQ(d->Edit1, QStringLiteral("1,5"));
    Turn(d, QPoint(10, 10), 20, Qt::ControlModifier);
    EXPECT_EQ(d->Edit1, QStringLiteral("8,0"));
    Turn(d, QPoint(10, 10), -20, Qt::ControlModifier);
    EXPECT_EQ(d->Edit1, QStringLiteral("0,5"));
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("50%"));
    EXPECT_FALSE(d->Modified);
    EXPECT_FALSE(UndoOn());
}

INSTANTIATE_TEST_SUITE_P(Locales, WheelTest, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return LocaleCaseName(info.param); });

// The wheel alone scrolls the picture up and down, with Shift sideways; the zoom stays.
TEST_F(WheelTest, WheelScrollsAndShiftWheelScrollsSideways) {
    TChild* d = Doc(1000, 800);
    EXPECT_EQ(Scrolled(d), QPoint(0, 0));
    Turn(d, QPoint(50, 50), -1, Qt::NoModifier);
    const QPoint down = Scrolled(d);
    EXPECT_EQ(down.x(), 0);
    EXPECT_GT(down.y(), 0);
    Turn(d, QPoint(50, 50), -1, Qt::ShiftModifier);
    const QPoint right = Scrolled(d);
    EXPECT_EQ(right.y(), down.y());
    EXPECT_EQ(right.x(), down.y()) << "a sideways notch scrolls as far as a notch down";
    Turn(d, QPoint(50, 50), 1, Qt::ShiftModifier);
    Turn(d, QPoint(50, 50), 1, Qt::NoModifier);
    EXPECT_EQ(Scrolled(d), QPoint(0, 0));
    EXPECT_EQ(d->Edit1, QStringLiteral("1,0"));
}
