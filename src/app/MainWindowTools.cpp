// TForm1: the selection of a tool, the size slider, and the window side of the tools' press, move
// and release.
#include "MainWindow.h"

#include "ChildU.h"
#include "Cursors.h"
#include "Hint.h"
#include "ui/Dialogs.h"
#include "ui/ExTrackBar.h"
#include "ui/QtColor.h"
#include "ui/TextFormU.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QRegion>
#include <QShortcut>

#include <utility>
#include <vector>

namespace rasto {

namespace {

// Buttons other than these three give nullopt, and ToolPress and ToolRelease then drop the event
// before any tool sees it.
std::optional<MouseButton> ToolButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return std::nullopt;
    }
}

Qt::MouseButton QtButtonOf(MouseButton b) {
    return b == MouseButton::Left    ? Qt::LeftButton
           : b == MouseButton::Right ? Qt::RightButton
                                     : Qt::MiddleButton;
}

// The tools' view of the window: one document and the frame around it.
class DocumentToolHost : public ToolHost {
public:
    // Holds only references and is built anew on the stack for each mouse event. What must last
    // from press to release is kept in the form's FDrag, not here.
    DocumentToolHost(TForm1& form, TChild& child) : FForm(form), FChild(child) {}

    Bitmap& Picture() override { return FChild.Picture(); }
    void TakeUndoSnapshot() override { FForm.TakeToolSnapshot(FChild); }
    void SetModified() override { FChild.Modified = true; }
    void PictureChanged(const Rect& r) override {
        if (!(r.Right > r.Left && r.Bottom > r.Top)) return;
        const QRect dirty(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        FChild.PictureChanged(dirty);
        FChanged += FChild.ControlArea(dirty);
    }
    void PictureResized() override {
        FChild.TakePictureSize();
        FChild.StretchToZoom();
    }
    void SetPanelText(int panel, const std::string& text) override {
        if (FTextsAfterPicture)
            FTexts.emplace_back(panel, QString::fromStdString(text));
        else
            FForm.SetPanelText(panel, QString::fromStdString(text));
    }
    TColor PenSwatch() const override { return FForm.CurrentPenColor(); }
    TColor BrushSwatch() const override { return FForm.CurrentBrushColor(); }
    void SetPenColor(TColor c) override { FForm.SetPenColor(c); }
    void SetBrushColor(TColor c) override { FForm.SetBrushColor(c); }
    void ShowColor(TColor c) override { FForm.ShowToolColor(c); }
    TColor ShownColor() const override { return FForm.ToolColorShown(); }
    int SliderPosition() const override { return FForm.SliderPosition(); }
    std::optional<PenStyle> ShapePenStyle() const override { return FForm.ShapePenStyle(); }
    std::optional<BrushStyle> ShapeBrushStyle() const override { return FForm.ShapeBrushStyle(); }
    std::string ZoomText() const override { return FChild.Edit1.toStdString(); }
    void SetZoomText(const std::string& text) override {
        FChild.SetZoomText(QString::fromStdString(text));
    }
    void PlaceText(Point at) override { FForm.TextToolPress(FChild, at); }

    // A move's change of the picture reaches the screen before the status texts that come with
    // it: ShowPictureFirst keeps the texts, and ShowChanges paints the changed part of the picture
    // at once and then sets the texts, which are painted after it.
    void ShowPictureFirst() { FTextsAfterPicture = true; }
    void ShowChanges() {
        if (!FChanged.isEmpty()) FChild.Image->repaint(FChanged);
        FChanged = QRegion();
        for (const auto& [panel, text] : FTexts) FForm.SetPanelText(panel, text);
        FTexts.clear();
    }

private:
    TForm1& FForm;
    TChild& FChild;
    bool FTextsAfterPicture = false;
    QRegion FChanged;
    std::vector<std::pair<int, QString>> FTexts;
};

} // namespace

QAction* TForm1::ToolAction(ToolId tool) const {
    return CommandAction(rasto::Tool(tool).MenuItem);
}

// Back to the arrow tool. The effect commands and Wyczy1Click also call this before they change
// the picture.
void TForm1::ToolButton4Click() {
    SelectTool(ToolId::tlArrow);
}

// Brings the action, the current tool, the option panels, the slider and the cursor into line. It
// works without a document too; then only the cursor and the pen width are left out.
void TForm1::SelectTool(ToolId tool) {
    const ToolInfo& t = Tool(tool);
    ToolAction(tool)->setChecked(true);
    // Before the slider moves, so that PenSizeBarChange sees the new tool.
    FCurrentTool = tool;
    if (t.Panel == OptionPanel::PenSize) OCapt->setText(QString::fromUtf8(t.PanelCaption));
    if (t.Panel == OptionPanel::ElipRect) {
        // The shape tools start from these styles at each selection, so a style picked earlier
        // does not carry over.
        PenStyleBox->setCurrentIndex(PenStyleBox->findText(QStringLiteral("Solid")));
        BrushStyleBox->setCurrentIndex(BrushStyleBox->findText(QStringLiteral("Clear")));
    }
    PenSize->setVisible(t.Panel == OptionPanel::PenSize);
    ElipRect->setVisible(t.Panel == OptionPanel::ElipRect);
    // A default of 0 means the tool leaves the slider where the previous one had it.
    if (t.SliderDefault > 0) {
        PenSizeBar->setValue(t.SliderDefault);
        // Also when the slider stood there already: the size must reach the document's pen.
        if (t.SizeIsPenWidth) PenSizeBarChange();
    }
    // Only the active document's image gets the cursor here; other open documents keep theirs.
    if (TChild* c = ActiveChild()) {
        if (t.Cursor == kArrowCursor)
            c->Image->unsetCursor();
        else if (t.Cursor == kCrossCursor)
            c->Image->setCursor(Qt::CrossCursor);
        else
            c->Image->setCursor(ToolCursor(t.Cursor));
    }
}

void TForm1::PenSizeBarChange() {
    // Lowering the maximum below the position pulls the position down, which runs this handler
    // once more.
    PenSizeBar->setMaximum(Tool(FCurrentTool).SliderMaximum);
    WPenSize->setText(QStringLiteral("%1 px").arg(PenSizeBar->value()));
    if (TChild* c = ActiveChild()) c->Picture().State().Pen.Width = PenSizeBar->value();
}

int TForm1::SliderPosition() const {
    return PenSizeBar->value();
}

std::optional<PenStyle> TForm1::ShapePenStyle() const {
    const int i = PenStyleBox->findText(PenStyleBox->currentText());
    if (i < 0) return std::nullopt;
    return PenStyleItems()[static_cast<std::size_t>(i)].Style;
}

std::optional<BrushStyle> TForm1::ShapeBrushStyle() const {
    const int i = BrushStyleBox->findText(BrushStyleBox->currentText());
    if (i < 0) return std::nullopt;
    return BrushStyleItems()[static_cast<std::size_t>(i)].Style;
}

// The snapshot has to be taken before the tool draws; the undo commands are refreshed at once,
// while the drag may still be going on.
void TForm1::TakeToolSnapshot(TChild& child) {
    FUndo.TakeUndoSnapshot(child.Picture(), child.Id());
    UpdateUndoCommands();
}

void TForm1::ShowToolColor(TColor color) {
    ShowPickedColor(color);
}

TColor TForm1::ToolColorShown() const {
    // The panel's palette is the place the colour is read back from; no separate field is
    // consulted.
    return FromQColor(AColorPanel->palette().color(QPalette::Window));
}

// The text tool's press: its dialog, then the text put at `at`.
void TForm1::TextToolPress(TChild& child, Point at) {
    // False means nothing was put into the picture, so no repaint is needed, but the focus returns
    // to the window either way.
    const bool put = TextForm->PutText(child.Picture(), at.X, at.Y);
    ReturnFocus(this);
    if (put) child.PictureChanged();
}

void TForm1::ToolPress(TChild& child, Point at, Qt::MouseButton button) {
    const std::optional<MouseButton> b = ToolButtonOf(button);
    if (!b) return;
    DocumentToolHost host(*this, child);
    Guarded([&] { rasto::ToolPress(FCurrentTool, FDrag, host, at, *b); });
    DragMayHaveChanged(&child, at);
}

void TForm1::ToolMove(TChild& child, Point at) {
    DocumentToolHost host(*this, child);
    host.ShowPictureFirst();
    Guarded([&] {
        // What a failing move changed is shown before its error is.
        try {
            rasto::ToolMove(FCurrentTool, FDrag, host, at);
        } catch (...) {
            host.ShowChanges();
            throw;
        }
        host.ShowChanges();
    });
    if (FDrag.IsDrawing && FDragChild == &child) FDragAt = at;
}

void TForm1::ToolRelease(TChild& child, Point at, Qt::MouseButton button) {
    const std::optional<MouseButton> b = ToolButtonOf(button);
    if (!b) return;
    DocumentToolHost host(*this, child);
    Guarded([&] { rasto::ToolRelease(FCurrentTool, FDrag, host, at, *b); });
    DragMayHaveChanged(&child, at);
}

void TForm1::DragMayHaveChanged(TChild* child, Point at) {
    if (FDrag.IsDrawing && !FDragChild) {
        FDragChild = child;
        FDragAt = at;
    }
    if (!FDrag.IsDrawing) FDragChild = nullptr;
    FEndDragKey->setEnabled(FDrag.IsDrawing);
}

void TForm1::EndDrag() {
    if (!FDrag.IsDrawing) return;
    if (TChild* child = FDragChild) {
        ToolRelease(*child, FDragAt, QtButtonOf(FDrag.DragButton));
    } else {
        // Its document has gone, and the pixels kept under the band with it.
        FDrag.IsDrawing = false;
        FDrag.RubberBandBackup.Release();
        FDrag.StrokeButton = 2;
        DragMayHaveChanged(nullptr, FDragAt);
    }
}

void TForm1::EndDragUnlessHeld(Qt::MouseButtons held) {
    if (FDrag.IsDrawing && !(held & QtButtonOf(FDrag.DragButton))) EndDrag();
}

} // namespace rasto
