// TForm1: creation, layout, status bar, palette and swatches, floating panels, timer, closing.
#include "MainWindow.h"

#include "Appearance.h"
#include "ChildU.h"
#include "Cursors.h"
#include "Hint.h"
#include "NewU.h"
#include "PalettePicture.h"
#include "raster/Bitmap.h"
#include "raster/Numeric.h"
#include "ui/ALStatusBar.h"
#include "ui/About.h"
#include "ui/Dialogs.h"
#include "ui/ExTrackBar.h"
#include "ui/OImg.h"
#include "ui/PictureMimeData.h"
#include "ui/Pictures.h"
#include "ui/QtColor.h"
#include "ui/TextFormU.h"
#include "ui/printFormU.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace rasto {

namespace {

// The colour goes into the palette's Window role, which auto-fill paints behind the frame; the
// rest of the frame's palette is kept, so its bevel keeps its shades. Serves the two swatches and
// the colour readout alike.
void PaintSwatch(QFrame* frame, TColor color) {
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    frame->setPalette(pal);
    frame->setAutoFillBackground(true);
}

// A caption strip of a floating panel: 13 pixels, centred, in the active-caption colours.
QLabel* CaptionStrip(const QString& text, QWidget* parent, int width) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(0, 0, width, 13);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPixelSize(10);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    // A label fills itself from the Window role, so the caption colour is copied there. It is read
    // from the Active group but set for all groups, so the strip keeps its look when the window is
    // inactive.
    pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::HighlightedText));
    l->setPalette(pal);
    l->setAutoFillBackground(true);
    return l;
}

// After a drop-down closed: the button is told the pointer left it, unless it is over it. While the
// drop-down is open it holds the pointer, and Qt misses the pointer leaving the button, which would
// stay drawn as hovered.
void LeaveUnlessUnderPointer(QWidget* button) {
    const QPoint at = button->mapFromGlobal(QCursor::pos());
    // Nothing to repair when Qt no longer counts the button as hovered, or when the pointer really
    // is over it.
    if (!button->underMouse() || button->rect().contains(at)) return;
    // Cleared before the two events are sent, so that a repaint they cause already sees the button
    // as not hovered.
    button->setAttribute(Qt::WA_UnderMouse, false);
    QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(at), QPointF(at), QPointF(-1, -1));
    QApplication::sendEvent(button, &hoverLeave);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    button->update();
}

} // namespace

QString TForm1::AppTitle() {
    return QStringLiteral("Rasto 0.2 \"beta\" by the Rasto team");
}

// The order of the calls matters. CreateMenusAndBars makes ClientArea and ToolBar3, which
// CreateSidePanels puts into its layout; FormCreate then sets up the palette, swatches, style
// lists, status bar and commands, so it must follow all four Create calls.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setAcceptDrops(true);
    resize(669, 414);
    CreateMenusAndBars();
    CreateSidePanels();
    CreateStatusBar();
    CreateFloatingPanels();
    FormCreate();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    PrintForm = new TPrintForm(this);
    ANewFrm = new TANewFrm(this);
    ANewFrm->setObjectName(QStringLiteral("ANewFrm"));
    // An error in NewPicture is reported by Guarded instead of reaching the dialog. `made` is set
    // only after NewPicture has returned, so the dialog gets false when no picture came about.
    ANewFrm->OnMakePicture = [this](int width, int height, int typeIndex, TColor background) {
        bool made = false;
        Guarded([&] {
            NewPicture(width, height, typeIndex, background);
            made = true;
        });
        return made;
    };
    TextForm = new TTextForm(AppTitle(), this);
    // Enabled only while a drag is under way; at other times Escape keeps its usual meaning for
    // whatever has the focus.
    FEndDragKey = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &TForm1::EndDrag);
    FEndDragKey->setEnabled(false);
    DressMainWindow(*this);
}

TForm1::~TForm1() {
    // The documents are destroyed after this part of the window, so their activation must no
    // longer reach it.
    disconnect(ClientArea, nullptr, this, nullptr);
}

void TForm1::FormCreate() {
    setWindowTitle(AppTitle());
    // The program's icon: its palette in small, also on each document window.
    setWindowIcon(QIcon(QPixmap::fromImage(PalettePicture().scaled(16, 16))));
    FCurrentTool = ToolId::tlArrow;
    for (int slot = 1; slot <= kCursorSlotCount; ++slot) ToolCursor(slot);
    for (QWidget* w : std::initializer_list<QWidget*>{Palette1, PenColor, BrushColor})
        w->setCursor(ToolCursor(crPobCol));
    // The texts here and below must equal an item's text exactly: findText gives -1 for no match,
    // and the list would then start with nothing chosen.
    PenStyleBox->setCurrentIndex(PenStyleBox->findText(QStringLiteral("Solid")));
    BrushStyleBox->setCurrentIndex(BrushStyleBox->findText(QStringLiteral("Clear")));
    FClipBitmap = Bitmap();
    // The menus and buttons of the documents wait for the first document.
    ResetToNoDocument();
}

QToolButton* TForm1::AddButton(QToolBar* bar, const char* name, QAction* action) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    // The button takes the action's picture, hints and enabled state, and triggers it.
    b->setDefaultAction(action);
    // A command without a hint shows none; Qt would show its caption.
    if (action->statusTip().isEmpty()) {
        auto noTip = [b] { b->setToolTip(QString()); };
        noTip();
        // The button takes the action's tip again at every change, before `changed` is sent.
        connect(action, &QAction::changed, b, noTip);
    }
    bar->addWidget(b);
    return b;
}

void TForm1::CreateMenusAndBars() {
    // Made without a parent; CreateSidePanels lays it out in the central widget, which then owns
    // it.
    ClientArea = new QMdiArea;
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setBackground(QBrush(ToQColor(clGray)));
    ClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(ClientArea, &QMdiArea::subWindowActivated, this, &TForm1::ChildActivated);

    ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
    ToolBar2 = new QToolBar(QStringLiteral("ToolBar2"), this);
    for (QToolBar* bar : {ToolBar1, ToolBar2}) {
        bar->setObjectName(bar->windowTitle());
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        bar->setMinimumHeight(22);
    }
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, ToolBar2);
    // Not handed to addToolBar like the other two: CreateSidePanels places it in the narrow column
    // on the left, so its vertical orientation is set by hand.
    ToolBar3 = new QToolBar(QStringLiteral("ToolBar3"), this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setOrientation(Qt::Vertical);
    ToolBar3->setMovable(false);
    ToolBar3->setFloatable(false);
    ToolBar3->setIconSize(QSize(16, 16));

    // Must exist before the loop below, because AddCommand puts the tools' actions into it.
    FToolGroup = new QActionGroup(this);
    FToolGroup->setExclusive(true);
    // The order of the rows counts: a row that opens a menu must come before the rows that put
    // items into it, since AddCommand looks the menu up in FMenus at once. Items and buttons
    // appear in the same order.
    for (const Command& c : Commands()) AddCommand(c);
}

// Turns one table row into an action or a menu, then hangs the hint, picture, tool button and
// enabling rule on that single QAction. Menu item and button share it, so a later setEnabled or
// setChecked reaches both.
void TForm1::AddCommand(const Command& c) {
    QMenu* menu = c.Menu == CommandMenu::None || c.Menu == CommandMenu::Bar
                      ? nullptr
                      : FMenus[static_cast<std::size_t>(c.Menu)];
    QToolBar* bar = c.Bar == CommandBar::Main      ? ToolBar1
                    : c.Bar == CommandBar::Effects ? ToolBar2
                    : c.Bar == CommandBar::Tools   ? ToolBar3
                                                   : nullptr;
    // A separator goes in only after something else, so a menu or bar does not begin with one even
    // if its first row asks for it.
    if (menu && !menu->isEmpty() && (c.Before == Separator::Menu || c.Before == Separator::Both))
        menu->addSeparator();
    if (bar && !bar->actions().isEmpty() &&
        (c.Before == Separator::Bar || c.Before == Separator::Both))
        bar->addSeparator();

    const QString caption = QString::fromUtf8(c.Caption);
    QAction* action = nullptr;
    QMenu* opened = nullptr;
    if (c.Opens != CommandMenu::None) {
        // Three cases: a row placed on the menu bar opens a top-level menu, a row inside a menu
        // opens a submenu, and a row with neither gets a free-standing menu that its tool button
        // drops down.
        opened = c.Menu == CommandMenu::Bar ? menuBar()->addMenu(caption)
                 : menu                     ? menu->addMenu(caption)
                                            : new QMenu(this);
        opened->setObjectName(QLatin1String(c.Item));
        // Stored under the menu it opens, not the one it stands in; later rows find it by that
        // index.
        FMenus[static_cast<std::size_t>(c.Opens)] = opened;
        // A drop-down of a button alone: the button's action carries the hint, the picture and
        // the enabled state.
        action = menu || c.Menu == CommandMenu::Bar ? opened->menuAction() : new QAction(this);
    } else {
        // A row that opens nothing must name a menu that an earlier row has opened, because the
        // item is added to it below. The window is made the parent so that CommandAction can find
        // the action by its name.
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(c.Item));
        // The row's texts are tested by their first character, so one that does not apply must be
        // an empty string, not null.
        if (*c.Shortcut) {
            action->setShortcut(QKeySequence(QString::fromUtf8(c.Shortcut)));
            // The shortcut works also while its menu is hidden.
            addAction(action);
        }
        // The lambda holds a reference to the row, not a copy, so the table behind Commands() must
        // live as long as this action.
        connect(action, &QAction::triggered, this, [this, &c] { Trigger(c); });
        menu->addAction(action);
    }
    SetHint(action, QString::fromStdString(c.Hint));
    if (*c.Picture) action->setIcon(CommandIcon(QLatin1String(c.Picture)));
    // Rows of the Tools menu become check items of one exclusive group, so choosing a tool
    // unchecks the one before, on the menu and on the bar together.
    if (c.Menu == CommandMenu::Tools) {
        action->setCheckable(true);
        action->setActionGroup(FToolGroup);
    }
    // A row that names a button must also name a bar, since AddButton creates the button inside
    // it.
    if (*c.Button) {
        QToolButton* button = AddButton(bar, c.Button, action);
        // Fits the left panel, which is fixed at 29 pixels wide.
        if (c.Bar == CommandBar::Tools) button->setFixedSize(24, 24);
        if (opened) {
            button->setMenu(opened);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            connect(opened, &QMenu::aboutToHide, button, [button] {
                // Put off to the next turn of the event loop, when the menu has finished closing
                // and let go of the pointer. The button is the timer's context, so the call is
                // dropped if the button is gone by then.
                QTimer::singleShot(0, button, [button] { LeaveUnlessUnderPointer(button); });
            });
        }
    }
    // WithDocument actions go into one of two lists that SetDocumentCommands switches: top-level
    // menus are hidden, other commands greyed. An OwnRule action is in neither list; it starts
    // disabled and stays so until the code that owns its rule enables it, as SetUndoRedo does for
    // undo and redo.
    switch (c.Enabled) {
    case Availability::Always:
        break;
    case Availability::WithDocument:
        (c.Menu == CommandMenu::Bar ? FDocumentMenus : FDocumentActions).push_back(action);
        break;
    case Availability::OwnRule:
        action->setEnabled(false);
        break;
    }
}

// The refusal comes first, so a refused command leaves a drag alone. The drag is ended before the
// handler runs, so the command meets a finished picture, and the active document is looked up only
// after that. If a row has both handlers, OnDocument is the one used.
void TForm1::Trigger(const Command& c) {
    if (c.RefusedWhileRoutine && FRoutineRunning) return;
    EndDrag();
    if (c.OnDocument) {
        if (TChild* child = ActiveChild()) c.OnDocument(*this, *child);
    } else if (c.OnFrame) {
        c.OnFrame(*this);
    }
}

// Searches the window's direct children only, where AddCommand puts the plain commands; actions
// that open a menu are not found by this. An unknown name gives null, and the callers here use the
// result at once, so their names must match the Item texts of the table.
QAction* TForm1::CommandAction(const char* item) const {
    return findChild<QAction*>(QLatin1String(item), Qt::FindDirectChildrenOnly);
}

void TForm1::CreateSidePanels() {
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left: an 8-pixel spacer above the tools bar.
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("Panel2"));
    left->setFixedWidth(29);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 8, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(ToolBar3);
    leftColumn->addStretch(1);

    // Right: palette, swatches, decoration and the colour readout.
    auto* right = new QWidget;
    right->setObjectName(QStringLiteral("Panel1"));
    right->setFixedWidth(74);

    auto* paletteFrame = new QFrame(right);
    paletteFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paletteFrame->setLineWidth(2);
    paletteFrame->setGeometry(4, 4, 66, 119);
    Palette1 = new TOImg(paletteFrame);
    Palette1->setObjectName(QStringLiteral("Palette1"));
    // The frame's lines are 2 pixels thick on each side: 66 x 119 outside leaves 62 x 115 for the
    // picture, starting at 2, 2.
    Palette1->setGeometry(2, 2, 62, 115);
    Palette1->SetPicture(PalettePicture());
    Palette1->OnMouseMove = [this](TOImg*, QPoint pos) { Palette1MouseMove(pos); };
    Palette1->OnMouseLeave = [this](TOImg*) { Palette1MouseLeave(); };
    Palette1->OnMouseDown = [this](TOImg*, Qt::MouseButton b, QPoint pos) {
        Palette1MouseDown(b, pos);
    };

    // The swatches stand at 8, 132 and 28, 148 of the panel, inside their frame.
    auto* swatchFrame = new QFrame(right);
    swatchFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    swatchFrame->setGeometry(2, 126, 70, 58);
    BrushColor = new QFrame(swatchFrame);
    BrushColor->setObjectName(QStringLiteral("BrushColor"));
    // Frame coordinates are panel coordinates less the frame's corner at 2, 126: the brush swatch
    // lands at 26, 22 and the pen swatch, worked out the same way, at 6, 6.
    BrushColor->setGeometry(28 - 2, 148 - 126, 37, 29);
    PenColor = new QFrame(swatchFrame);
    PenColor->setObjectName(QStringLiteral("PenColor"));
    PenColor->setGeometry(8 - 2, 132 - 126, 37, 29);
    for (QFrame* f : {PenColor, BrushColor}) {
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        // A QFrame has no double-click signal; eventFilter catches the event and opens the colour
        // dialog.
        f->installEventFilter(this);
    }
    PaintSwatch(PenColor, FPenColor);
    PaintSwatch(BrushColor, FBrushColor);
    // The swatches overlap by 17 x 13 pixels: the pen's reaches x 42 and y 34, the brush's begins
    // at 26, 22. The pen swatch is kept in front.
    PenColor->raise();

    // The decorative picture: a small gradient ribbon.
    auto* decoration = new QLabel(right);
    decoration->setObjectName(QStringLiteral("Image1"));
    decoration->setGeometry(4, 188, 66, 20);
    {
        QPixmap pm(66, 20);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 66, 0);
        g.setColorAt(0, QColor(0, 0, 128));
        g.setColorAt(1, QColor(192, 192, 192));
        // A new pixmap has undefined content, so the gradient has to cover the whole of it before
        // the text is drawn.
        p.fillRect(pm.rect(), g);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Rasto"));
        decoration->setPixmap(pm);
    }

    auto* readout = new QFrame(right);
    readout->setObjectName(QStringLiteral("Panel3"));
    readout->setFrameStyle(QFrame::Panel | QFrame::Raised);
    readout->setGeometry(2, 212, 70, 96);
    const char* names[3] = {"R", "G", "B"};
    // Addresses of the three members, so that the loop can both create the labels and store them.
    // Rows are 18 pixels apart, at 4, 22 and 40; the last ends at 56, clear of the colour panel
    // that starts at 60.
    QLabel** values[3] = {&RValue, &GValue, &BValue};
    const char* valueNames[3] = {"RValue", "GValue", "BValue"};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QLatin1String(names[i]), readout);
        l->setGeometry(8, 4 + i * 18, 14, 16);
        *values[i] = new QLabel(QStringLiteral("--"), readout);
        (*values[i])->setObjectName(QLatin1String(valueNames[i]));
        (*values[i])->setGeometry(26, 4 + i * 18, 36, 16);
    }
    AColorPanel = new QFrame(readout);
    AColorPanel->setObjectName(QStringLiteral("AColorPanel"));
    AColorPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    AColorPanel->setGeometry(10, 60, 49, 29);
    PaintSwatch(AColorPanel, clGray);

    row->addWidget(left);
    // The stretch factor gives the documents all the width left over by the side panels, which are
    // fixed at 29 and 74 pixels.
    row->addWidget(ClientArea, 1);
    row->addWidget(right);
    setCentralWidget(central);
}

void TForm1::CreateStatusBar() {
    StatusBar = new TALStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // Shown over the never-written panel 0 while an effect runs.
    FProgress = new QProgressBar(StatusBar);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setTextVisible(false);
    FProgress->hide();
    setStatusBar(StatusBar);
}

// Both panels are children of the window itself and belong to no layout, which is what lets their
// captions drag them over the documents. The style lists are filled here and must be before
// FormCreate picks their first entries.
void TForm1::CreateFloatingPanels() {
    PenSize = new QFrame(this);
    PenSize->setObjectName(QStringLiteral("PenSize"));
    PenSize->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PenSize->setAutoFillBackground(true);
    PenSize->setGeometry(28, 132, 65, 53);
    OCapt = CaptionStrip(QStringLiteral("Pen Size:"), PenSize, 65);
    OCapt->setObjectName(QStringLiteral("OCapt"));
    PenSizeBar = new TExTrackBar(PenSize);
    PenSizeBar->setObjectName(QStringLiteral("PenSizeBar"));
    PenSizeBar->setRange(1, 255);
    PenSizeBar->setValue(1);
    PenSizeBar->setGeometry(2, 15, 61, 20);
    // Connected after the range and the first value are set, so the handler does not run while
    // WPenSize is still null. The label below is therefore given its matching first text by hand.
    connect(PenSizeBar, &QSlider::valueChanged, this, &TForm1::PenSizeBarChange);
    WPenSize = new QLabel(QStringLiteral("1 px"), PenSize);
    WPenSize->setObjectName(QStringLiteral("WPenSize"));
    WPenSize->setAlignment(Qt::AlignCenter);
    WPenSize->setGeometry(2, 36, 61, 15);

    ElipRect = new QFrame(this);
    ElipRect->setObjectName(QStringLiteral("ElipRect"));
    ElipRect->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ElipRect->setAutoFillBackground(true);
    ElipRect->setGeometry(28, 288, 125, 105);
    Label4 = CaptionStrip(QStringLiteral("Ellipse or Rectangle:"), ElipRect, 125);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto* penLabel = new QLabel(QStringLiteral("Pen Style:"), ElipRect);
    penLabel->setGeometry(6, 16, 110, 16);
    PenStyleBox = new QComboBox(ElipRect);
    PenStyleBox->setObjectName(QStringLiteral("PenStyleBox"));
    for (const PenStyleItem& item : PenStyleItems())
        PenStyleBox->addItem(QString::fromUtf8(item.Text));
    PenStyleBox->setGeometry(6, 32, 113, 22);
    auto* brushLabel = new QLabel(QStringLiteral("Brush style:"), ElipRect);
    brushLabel->setGeometry(6, 56, 110, 16);
    BrushStyleBox = new QComboBox(ElipRect);
    BrushStyleBox->setObjectName(QStringLiteral("BrushStyleBox"));
    for (const BrushStyleItem& item : BrushStyleItems())
        BrushStyleBox->addItem(QString::fromUtf8(item.Text));
    BrushStyleBox->setGeometry(6, 72, 113, 22);
    // Drop-down lists the user may also type into; typed text picks no item.
    for (QComboBox* box : {PenStyleBox, BrushStyleBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }

    // The strips are plain labels; eventFilter turns their mouse events into dragging the panel.
    for (QLabel* strip : {OCapt, Label4}) strip->installEventFilter(this);
    // Hidden explicitly, because child widgets that are not would appear together with the main
    // window.
    PenSize->hide();
    ElipRect->hide();
}

// ---- documents ------------------------------------------------------------------------------

QList<TChild*> TForm1::Documents() const {
    // Builds a new list at each call, leaving out sub-windows that are not documents. Callers may
    // close documents while walking through it.
    QList<TChild*> list;
    for (QMdiSubWindow* w : ClientArea->subWindowList())
        if (auto* c = qobject_cast<TChild*>(w)) list.append(c);
    return list;
}

int TForm1::DocumentCount() const {
    return static_cast<int>(Documents().size());
}

TChild* TForm1::ActiveChild() const {
    // The current window also while the application itself is not the active one.
    if (auto* c = qobject_cast<TChild*>(ClientArea->currentSubWindow())) return c;
    return nullptr;
}

TChild* TForm1::MakeDocument() {
    auto* child = new TChild(this);
    ClientArea->addSubWindow(child);
    // The default rule for new child windows: three quarters of the client area, each one a
    // caption's height further down and right than the one before, back at the corner when the
    // next would not fit.
    const QSize area = ClientArea->viewport()->size();
    // At least 160 x 120, even when the client area is smaller than that.
    const QSize size(std::max(area.width() * 3 / 4, 160), std::max(area.height() * 3 / 4, 120));
    const int step = CaptionStep(child);
    // Counts the places on the diagonal. With an area of 566 x 300 the window is 424 x 225,
    // leaving 142 and 75; a step of 25 gives 75 / 25 + 1 = 4 places. In an area smaller than the
    // window the difference is negative, and the lower limit of 1 keeps the remainder below valid.
    const int fits = std::max(
        1, std::min(area.width() - size.width(), area.height() - size.height()) / step + 1);
    // The new window is already in the list, hence the minus one. With four places the fourth
    // document stands at three steps, and the fifth is back at the corner.
    const int place = (DocumentCount() - 1) % fits;
    child->setGeometry(place * step, place * step, size.width(), size.height());
    child->show();
    ClientArea->setActiveSubWindow(child);
    return child;
}

void TForm1::ChildActivated(QMdiSubWindow* window) {
    // Qt passes null when no document window is active any more; the cast then skips FormActivate,
    // while the undo commands are still brought up to date.
    if (auto* c = qobject_cast<TChild*>(window)) c->FormActivate();
    UpdateUndoCommands();
}

// ---- shared operations ----------------------------------------------------------------------

void TForm1::SetPenColor(TColor color) {
    FPenColor = color;
    PaintSwatch(PenColor, color);
    // Only the active document's drawing state is changed here; other open documents keep the pen
    // they have. The brush below works the same way.
    if (TChild* c = ActiveChild()) c->Picture().State().Pen.Color = color;
}

void TForm1::SetBrushColor(TColor color) {
    FBrushColor = color;
    PaintSwatch(BrushColor, color);
    if (TChild* c = ActiveChild()) c->Picture().State().Brush.Color = color;
}

void TForm1::SetDocumentCommands(bool enabled) {
    for (QAction* a : FDocumentActions) a->setEnabled(enabled);
    for (QAction* a : FDocumentMenus) a->setVisible(enabled);
}

void TForm1::EnableDocumentCommands() {
    SetDocumentCommands(true);
}

// Used at the start by FormCreate, so it relies on the status bar, the floating panels and the
// command table being there. Undo and redo are switched off outright, without asking the history
// as UpdateUndoCommands does.
void TForm1::ResetToNoDocument() {
    SetDocumentCommands(false);
    PenSize->hide();
    ElipRect->hide();
    SetPanelText(2, QString());
    SetPanelText(1, QString());
    ToolButton4Click();
    SetUndoRedo(false, false);
}

void TForm1::SetUndoRedo(bool undo, bool redo) {
    CommandAction("Cofnij1")->setEnabled(undo);
    CommandAction("Powtrz1")->setEnabled(redo);
}

void TForm1::UpdateUndoCommands() {
    TChild* c = ActiveChild();
    DocumentId id = c ? c->Id() : 0;
    SetUndoRedo(FUndo.CanUndo(id), FUndo.CanRedo(id));
}

void TForm1::TakeUndoSnapshot() {
    TChild* c = ActiveChild();
    if (!c) return;
    FUndo.TakeUndoSnapshot(c->Picture(), c->Id());
    // A new snapshot can change what may be undone or redone, so both commands are refreshed at
    // once.
    UpdateUndoCommands();
}

void TForm1::ReportError(const QString& text) {
    // The namespace must be written out: inside the class the plain name finds this member, which
    // hides the free function. The same holds for Guarded below.
    rasto::ReportError(this, AppTitle(), text);
}

bool TForm1::Guarded(const std::function<void()>& body) {
    return rasto::Guarded(this, AppTitle(), body);
}

// ---- status bar and hints -------------------------------------------------------------------

QString TForm1::PanelText(int index) const {
    return StatusBar->PanelText(index);
}

void TForm1::SetPanelText(int index, const QString& text) {
    StatusBar->SetPanelText(index, text);
}

bool TForm1::SimplePanel() const {
    return StatusBar->SimplePanel();
}

QString TForm1::SimpleText() const {
    return StatusBar->SimpleText();
}

// Switches between the two faces of the status bar. The text is set before the single panel is
// shown, so an earlier hint does not flash up; an empty hint brings the six panels back.
void TForm1::AppHint(const QString& hint) {
    if (!hint.isEmpty()) {
        StatusBar->SetSimpleText(hint);
        StatusBar->SetSimplePanel(true);
    } else {
        StatusBar->SetSimplePanel(false);
    }
}

// Blocking and deactivation are only listened to and travel on to the base class. Status tips and
// matching Alt keys end here with true.
bool TForm1::event(QEvent* e) {
    // A modal dialog or another window takes the mouse: a drag under way ends where it was.
    if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowDeactivate) EndDrag();
    if (e->type() == QEvent::StatusTip) {
        // Hints carry only their long part here (see SetHint).
        AppHint(static_cast<QStatusTipEvent*>(e)->tip());
        // QMainWindow would otherwise show the tip itself through showMessage.
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        // An item's shortcut wins over a menu's mnemonic ("O Programie..." is Alt+O while
        // "&Obraz" and "&Okno" are too): the key comes here as a key press instead.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (QAction* item = AltShortcutItem(ke)) {
            // Qt sends the override first and, once it is accepted, the key press. The command
            // runs on the second only; running it on both would carry it out twice.
            if (e->type() == QEvent::KeyPress) item->trigger();
            e->accept();
            return true;
        }
    }
    return QMainWindow::event(e);
}

// Looks through the actions AddCommand added to the window, which are the ones with a shortcut.
// Modifiers must match exactly, so Alt+Shift+O does not find Alt+O. A disabled item is passed
// over, and the key is then free for a menu's mnemonic.
QAction* TForm1::AltShortcutItem(const QKeyEvent* e) const {
    if (!(e->modifiers() & Qt::AltModifier)) return nullptr;
    const QKeySequence key(e->keyCombination());
    for (QAction* a : actions())
        if (a->isEnabled() && a->shortcut() == key) return a;
    return nullptr;
}

// Runs twice a second and polls instead of being told, so a change of clipboard, size or modified
// mark shows up within about half a second. SetPanelText writes only texts that differ, so an idle
// window is not repainted for this.
void TForm1::Timer1Timer() {
    const int count = DocumentCount();
    for (const char* item : {"Kopiuj1", "Wytnij1"}) CommandAction(item)->setEnabled(count >= 1);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The clipboard may hand out no data at all, hence the test for null before its formats are
    // looked at.
    CommandAction("Wklej1")->setEnabled(data && HoldsPicture(*data));
    if (TChild* c = count >= 1 ? ActiveChild() : nullptr) {
        SetPanelText(4, c->Modified ? QStringLiteral("Modified") : QString());
        SetPanelText(5, QStringLiteral("Obraz: [X: %1px, Y: %2px]").arg(c->WymX).arg(c->WymY));
    } else {
        SetPanelText(4, QString());
        SetPanelText(5, QString());
    }
    // Between commands the pixel memory kept for reuse goes back, so the window at rest holds
    // only its pictures.
    ReleaseKeptPixelMemory();
}

// ---- palette and swatches -------------------------------------------------------------------

TColor TForm1::PalettePixel(QPoint pos) const {
    return PaletteColorAt(pos);
}

void TForm1::ShowPickedColor(TColor color) {
    PaintSwatch(AColorPanel, color);
    RValue->setText(QString::number(GetRValue(color)));
    GValue->setText(QString::number(GetGValue(color)));
    BValue->setText(QString::number(GetBValue(color)));
}

void TForm1::Palette1MouseMove(QPoint pos) {
    ShowPickedColor(PalettePixel(pos));
}

void TForm1::Palette1MouseLeave() {
    // Back to what CreateSidePanels showed at first: grey, and dashes in place of numbers.
    PaintSwatch(AColorPanel, clGray);
    for (QLabel* l : {RValue, GValue, BValue}) l->setText(QStringLiteral("--"));
}

void TForm1::Palette1MouseDown(Qt::MouseButton button, QPoint pos) {
    // The left button sets the pen, the right one the brush; other buttons change nothing.
    if (button == Qt::LeftButton) SetPenColor(PalettePixel(pos));
    if (button == Qt::RightButton) SetBrushColor(PalettePixel(pos));
}

void TForm1::PenColorDblClick() {
    // Both swatches share FColorDialogColor, so the dialog starts from the colour last chosen in
    // it for either one, not from the swatch's own colour. A cancelled dialog gives no value and
    // leaves everything as it was.
    if (auto c = AppDialogs().ChooseColor(this, FColorDialogColor)) {
        FColorDialogColor = *c;
        SetPenColor(*c);
    }
}

void TForm1::BrushColorDblClick() {
    if (auto c = AppDialogs().ChooseColor(this, FColorDialogColor)) {
        FColorDialogColor = *c;
        SetBrushColor(*c);
    }
}

// ---- floating panels ------------------------------------------------------------------------

void TForm1::OCaptMouseDown(QPoint pos) {
    FPanelDrag = true;
    // Measured from the strip's own corner. The flag and this point serve both panels, as one
    // strip at a time holds the mouse.
    FPanelDragStart = pos;
}

void TForm1::OCaptMouseUp() {
    FPanelDrag = false;
}

void TForm1::OCaptMouseMove(QPoint pos) {
    // The strip moves along with its panel, so the start point stays valid. Pressed at 10, 5 and
    // moved to 13, 6, the panel shifts by 3, 1, and the pointer is at 10, 5 of the strip again.
    if (FPanelDrag) PenSize->move(PenSize->pos() + pos - FPanelDragStart);
}

void TForm1::Label4MouseMove(QPoint pos) {
    if (FPanelDrag) ElipRect->move(ElipRect->pos() + pos - FPanelDragStart);
}

// Serves the two caption strips and the two swatches, which CreateFloatingPanels and
// CreateSidePanels registered. True means the event is used up; whatever is not handled goes on to
// the base class.
bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    if (watched == OCapt || watched == Label4) {
        if (t == QEvent::MouseButtonPress) {
            // A pressed panel comes to the front.
            static_cast<QWidget*>(watched)->parentWidget()->raise();
            OCaptMouseDown(static_cast<QMouseEvent*>(e)->position().toPoint());
            return true;
        }
        if (t == QEvent::MouseButtonRelease) {
            OCaptMouseUp();
            return true;
        }
        if (t == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
            if (watched == OCapt)
                OCaptMouseMove(pos);
            else
                Label4MouseMove(pos);
            return true;
        }
    } else if (watched == PenColor || watched == BrushColor) {
        if (t == QEvent::MouseButtonDblClick) {
            if (watched == PenColor)
                PenColorDblClick();
            else
                BrushColorDblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- closing --------------------------------------------------------------------------------

void TForm1::Zamknij1Click() {
    // Goes through closeEvent, so the menu command and the window's own close button follow the
    // same rules.
    close();
}

void TForm1::closeEvent(QCloseEvent* e) {
    // Tested before any document is asked, so that no picture is closed while an effect is still
    // working.
    if (FRoutineRunning) {
        e->ignore();
        return;
    }
    // Each document is asked once; a Cancel or a failed save keeps the program running.
    for (TChild* c : Documents()) {
        // close() gives false when the document refuses. Documents closed earlier in the loop stay
        // closed; the rest remain open with the window.
        if (!c->close()) {
            e->ignore();
            return;
        }
    }
    e->accept();
}

// ---- about box ------------------------------------------------------------------------------

void TForm1::OProgramie1Click() {
    // A null result means there is no box to show, and nothing happens. Otherwise exec waits until
    // the box is closed, and the focus is handed back after that.
    if (TAboutFrm* about = AboutBox(*this)) {
        about->exec();
        ReturnFocus(this);
    }
}

} // namespace rasto
