// TForm1: the multiple-document frame. It owns what all documents share: the selected tool, the
// pen and brush swatches, the floating option panels, the status bar, the one-step undo and redo,
// the clipboard transfer bitmap and the error report.
//
// Its menus, tool bars and commands come from the command table (Commands.h): each command is one
// QAction shared by its menu item and its tool button, so enabling, hints and triggering happen
// once, and the table's row decides when it runs. A handler is named as the program names it
// (ToolButton20Click); one that acts on a document is given the active one. Controls are private
// members named as the program names them (PenSizeBar), also as object names, by which tests find
// them.
#pragma once

#include "Commands.h"
#include "document/Undo.h"
#include "formats/Codec.h"
#include "raster/Bitmap.h"
#include "tools/Tools.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QFrame;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QShortcut;
class QTimer;
class QToolBar;
class QToolButton;

namespace rasto {

class TALStatusBar;
class TANewFrm;
class TChild;
class TExTrackBar;
class TOImg;
class TPrintForm;
class TTextForm;
struct Command;
struct EffectCommand;

// The screen pictures are shown on, as decoders need it, read from the primary screen. Qt's
// screens belong to the GUI thread: the main window reads it there once, when it is made.
DisplayFacts ScreenDisplayFacts();

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // "Rasto 0.2 "beta" by ...": caption of this window and of every message box.
    static QString AppTitle();

    // Documents.
    int DocumentCount() const;
    TChild* ActiveChild() const;
    QList<TChild*> Documents() const;
    // A new, empty document window in the client area, shown and active.
    TChild* MakeDocument();
    // New image: the document of the New dialog's OK. Throws on failure, leaving no window.
    TChild* NewPicture(int width, int height, int typeIndex, TColor background);
    // Open a file into a new document (the body of Open after its dialog). Throws
    // Error(kOpenFailedText) with no window left behind.
    TChild* OpenDocument(const QString& fileName);
    // Opens each file (named by its full path, relative names from the current folder) as Open
    // does, and the others still open when one fails; then one report: a single file that failed
    // as Open reports it, several by their names. Returns how many opened. The files named on the
    // command line and files dropped on the frame.
    int OpenFiles(const QStringList& files);
    // A new document window holding `picture`, captioned with `fileName` ("Nowy_" and the
    // number of documents when empty), not modified; the document commands are enabled.
    TChild* ShowDocument(Bitmap&& picture, const QString& fileName);
    // Save and Save as for one document. SaveDocument returns false when the user cancelled the
    // save dialog; both throw Error(kSaveFailedText) on failure.
    bool SaveDocument(TChild* child);
    void SaveAs(TChild* child, const QString& fileName);

    // Operations shared by the commands, the tools and the document windows.
    void SetPenColor(TColor color);
    void SetBrushColor(TColor color);
    TColor CurrentPenColor() const { return FPenColor; }
    TColor CurrentBrushColor() const { return FBrushColor; }
    void EnableDocumentCommands();
    void ResetToNoDocument();
    void AppHint(const QString& hint);
    void TakeUndoSnapshot();
    UndoHistory& Undo() { return FUndo; }
    // Enabled state of Undo and Redo from the history and the active document.
    void UpdateUndoCommands();

    // The error report: message box with the text (a full stop added), the title as caption.
    void ReportError(const QString& text);
    // Runs a command body; an error leaving it reaches the error report. True when body finished.
    bool Guarded(const std::function<void()>& body);

    // Status bar: six panels, or one text across the bar while a hint is shown.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text); // assigned only when it differs
    bool SimplePanel() const;
    QString SimpleText() const;

    // True while an effect routine runs; commands that change or close a picture wait for it.
    bool RoutineRunning() const { return FRoutineRunning; }

    // The selected tool, and the drag state all documents share.
    ToolId CurrentTool() const { return FCurrentTool; }
    void SetCurrentTool(ToolId tool) { FCurrentTool = tool; }
    const DragState& Drag() const { return FDrag; }
    // A document's press, move and release on its picture, in image pixels.
    void ToolPress(TChild& child, Point at, Qt::MouseButton button);
    void ToolMove(TChild& child, Point at);
    void ToolRelease(TChild& child, Point at, Qt::MouseButton button);
    // A drag ends exactly once: on its release, or here, as if released at its last point, when
    // the picture loses the mouse (a modal dialog, the window deactivated, its document closing,
    // Escape) or a command starts. Nothing while no drag is under way.
    void EndDrag();
    // The buttons held at a move on a picture: a drag whose button is up lost its release (it
    // went to a dialog or a menu that held the pointer) and ends.
    void EndDragUnlessHeld(Qt::MouseButtons held);
    // What the tools ask of the frame: the undo snapshot of `child`, the hover swatch, the text.
    void TakeToolSnapshot(TChild& child);
    void ShowToolColor(TColor color);
    TColor ToolColorShown() const;
    void TextToolPress(TChild& child, Point at);
    // The bitmap handed to and taken from the clipboard.
    const Bitmap& ClipBitmap() const { return FClipBitmap; }
    // True while a floating panel is dragged by its caption strip.
    bool PanelDragging() const { return FPanelDrag; }

    // The commands' handlers. Those given a document act on it; the command table runs them on the
    // active one, and none of them while an effect routine runs.
    // File.
    void ToolButton1Click();
    void ToolButton3Click();
    void ToolButton15Click(TChild& child);
    void Zapiszjako1Click(TChild& child);
    void DoJPEGFile1Click(TChild& child);
    void ToolButton17Click(TChild& child);
    void Zamknij1Click();
    // Edit.
    void ToolButton20Click(TChild& child);
    void ToolButton23Click(TChild& child);
    void ToolButton19Click(TChild& child);
    void ToolButton21Click();
    void ToolButton47Click(TChild& child);
    // Image.
    void Wyczy1Click(TChild& child);
    void ColorDepthClick(TChild& child, int depthIndex); // N32bit1Click ... N1bit1Click
    void RunEffect(TChild& child, const EffectCommand& command);
    // Tools.
    void ToolButton4Click();
    // The selection handler of every tool's button and menu item.
    void SelectTool(ToolId tool);
    void PenSizeBarChange();
    // Window and help.
    void Ssiadujco1Click();
    void Kaskada1Click();
    void Uporzdkuj1Click();
    void Tematypomocy1Click();
    void OProgramie1Click();
    // Palette and swatches.
    void Palette1MouseMove(QPoint pos);
    void Palette1MouseLeave();
    void Palette1MouseDown(Qt::MouseButton button, QPoint pos);
    void PenColorDblClick();
    void BrushColorDblClick();
    // Floating panels.
    void OCaptMouseDown(QPoint pos);
    void OCaptMouseUp();
    void OCaptMouseMove(QPoint pos);
    void Label4MouseMove(QPoint pos);

    void Timer1Timer();

    // A command as its menu item, button or shortcut runs it: nothing while a routine runs when
    // the row refuses that, nothing without an active document when it acts on one; then its
    // handler. The item's enabled state is not asked.
    void Trigger(const Command& command);

    // What the tools read of the option panels: the size slider's position, and the styles
    // chosen for the final shape (none when the list's text matches no item).
    int SliderPosition() const;
    std::optional<PenStyle> ShapePenStyle() const;
    std::optional<BrushStyle> ShapeBrushStyle() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override; // FormClose
    // Files dropped on the frame open as documents; a drop of anything else is refused.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Frame and bars.
    QMdiArea* ClientArea = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    TALStatusBar* StatusBar = nullptr;
    QTimer* Timer1 = nullptr;
    TANewFrm* ANewFrm = nullptr;     // the New image dialog, made once
    TPrintForm* PrintForm = nullptr; // the print dialog, made once
    // The text tool's dialog, made once.
    TTextForm* TextForm = nullptr;

    // Right-hand panel.
    TOImg* Palette1 = nullptr;
    QFrame* PenColor = nullptr;
    QFrame* BrushColor = nullptr;
    QFrame* AColorPanel = nullptr;
    QLabel *RValue = nullptr, *GValue = nullptr, *BValue = nullptr;

    // Floating option panels.
    QFrame* PenSize = nullptr;
    QLabel* OCapt = nullptr;
    TExTrackBar* PenSizeBar = nullptr;
    QLabel* WPenSize = nullptr;
    QFrame* ElipRect = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* PenStyleBox = nullptr;
    QComboBox* BrushStyleBox = nullptr;

    // What Open and the JPEG optimizer decode for.
    const DisplayFacts FDisplay = ScreenDisplayFacts();
    TColor FPenColor = clBlack;
    TColor FBrushColor = clWhite;
    TColor FColorDialogColor = clSilver;
    UndoHistory FUndo;
    bool FRoutineRunning = false;
    QProgressBar* FProgress = nullptr;
    ToolId FCurrentTool = ToolId::tlArrow;
    DragState FDrag;
    // The document of the drag under way, and the point of its last press or move.
    QPointer<TChild> FDragChild;
    Point FDragAt;
    QShortcut* FEndDragKey = nullptr; // Escape, while a drag is under way
    Bitmap FClipBitmap;
    bool FPanelDrag = false;
    QPoint FPanelDragStart;
    // The menus of the command table, by CommandMenu.
    std::array<QMenu*, kCommandMenuCount> FMenus{};
    // The commands enabled only while a document is open, and the menus shown only then.
    std::vector<QAction*> FDocumentActions;
    std::vector<QAction*> FDocumentMenus;
    // The tools' actions are one group: pressing one raises the others.
    QActionGroup* FToolGroup = nullptr;

    void FormCreate();
    void CreateMenusAndBars();
    // The menu, item, button and picture of one row of the command table.
    void AddCommand(const Command& command);
    void CreateSidePanels();
    void CreateFloatingPanels();
    void CreateStatusBar();
    // The action of the command whose menu item has this object name.
    QAction* CommandAction(const char* item) const;
    QAction* ToolAction(ToolId tool) const;
    // The tool button of a command: a button named `name` in `bar` showing `action`.
    QToolButton* AddButton(QToolBar* bar, const char* name, QAction* action);
    void SetDocumentCommands(bool enabled);
    void SetUndoRedo(bool undo, bool redo);
    void ShowPickedColor(TColor color);
    TColor PalettePixel(QPoint pos) const;
    void ChildActivated(QMdiSubWindow* window);
    // How far a new or cascaded document window stands below and right of the one before: the
    // height of `window`'s caption.
    static int CaptionStep(const QWidget* window);
    void RunRoutine(const QString& status, const std::function<void()>& body);
    void ShowRestoredPicture(TChild* child);
    // After a press, release or end of a drag: which document it is on, and whether Escape ends it.
    void DragMayHaveChanged(TChild* child, Point at);
    QAction* AltShortcutItem(const QKeyEvent* e) const;
};

} // namespace rasto
