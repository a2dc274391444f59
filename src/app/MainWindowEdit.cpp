// TForm1: undo and redo, and the commands of other parts that are not built yet.
#include "MainWindow.h"

#include "ChildU.h"

namespace rasto {

void TForm1::ToolButton20Click() {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
    if (FUndo.Undo(child->Picture(), child->Id())) ShowRestoredPicture(child);
}

void TForm1::ToolButton23Click() {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
    if (FUndo.Redo(child->Picture(), child->Id())) ShowRestoredPicture(child);
}

// After Undo or Redo: the true size from the picture, the displayed size from the zoom factor,
// then the layout rule. The modified flag, the tool and the status bar stay.
void TForm1::ShowRestoredPicture(TChild* child) {
    child->WymX = child->Picture().Width();
    child->WymY = child->Picture().Height();
    UpdateUndoCommands();
    child->SizeImageToZoom();
    child->FormResize();
}

void TForm1::ToolButton19Click() {}
void TForm1::ToolButton21Click() {}
void TForm1::ToolButton47Click() {}
void TForm1::DoJPEGFile1Click() {}
void TForm1::ToolButton17Click() {}

} // namespace rasto
