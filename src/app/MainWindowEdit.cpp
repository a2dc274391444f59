// TForm1: undo and redo, and the JPEG export.
#include "MainWindow.h"

#include "ChildU.h"
#include "ui/Dialogs.h"
#include "ui/JPEGOptiFrmU.h"

namespace rasto {

// Undo and Redo exchange buffers with the history; an error would reach the error report with
// the picture, both snapshots and both commands as they were.
void TForm1::ToolButton20Click(TChild& child) {
    bool done = false;
    Guarded([&] { done = FUndo.Undo(child.Picture(), child.Id()); });
    if (done) ShowRestoredPicture(&child);
}

void TForm1::ToolButton23Click(TChild& child) {
    bool done = false;
    Guarded([&] { done = FUndo.Redo(child.Picture(), child.Id()); });
    if (done) ShowRestoredPicture(&child);
}

// After Undo or Redo: the true size from the picture, the displayed size from the zoom factor,
// then the layout rule. The modified flag, the tool and the status bar stay.
void TForm1::ShowRestoredPicture(TChild* child) {
    child->TakePictureSize();
    UpdateUndoCommands();
    child->SizeImageToZoom();
    child->FormResize();
}

// The optimizer exports the active document's picture; it writes its own file.
void TForm1::DoJPEGFile1Click(TChild& child) {
    auto* dialog = findChild<TJPEGOptiFrm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) dialog = new TJPEGOptiFrm(this, AppTitle(), FDisplay);
    dialog->Execute(child.Picture());
    ReturnFocus(this);
}

} // namespace rasto
