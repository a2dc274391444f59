#include "Undo.h"

namespace rasto {

void UndoHistory::TakeUndoSnapshot(const Bitmap& picture, DocumentId document) {
    FUndo.Assign(picture);
    FOwner = document;
    FUndoEnabled = true;
    FRedoEnabled = false;
}

bool UndoHistory::CanUndo(DocumentId active) const {
    return FUndoEnabled && active != 0 && active == FOwner;
}

bool UndoHistory::CanRedo(DocumentId active) const {
    return FRedoEnabled && active != 0 && active == FOwner;
}

bool UndoHistory::Undo(Bitmap& picture, DocumentId document) {
    if (!CanUndo(document)) return false;
    FRedo.Assign(picture);
    picture.Assign(FUndo);
    FUndoEnabled = false;
    FRedoEnabled = true;
    return true;
}

bool UndoHistory::Redo(Bitmap& picture, DocumentId document) {
    if (!CanRedo(document)) return false;
    FUndo.Assign(picture);
    picture.Assign(FRedo);
    FRedoEnabled = false;
    FUndoEnabled = true;
    return true;
}

void UndoHistory::Clear() {
    FUndo = Bitmap();
    FRedo = Bitmap();
    FOwner = 0;
    FUndoEnabled = false;
    FRedoEnabled = false;
}

} // namespace rasto
