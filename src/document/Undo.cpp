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

namespace {

// `picture` becomes a copy of `source` and `replaced` takes what `picture` held. The one copy is
// made first and the rest only moves, so running out of memory changes nothing. The picture
// keeps its own drawing state.
void Exchange(Bitmap& picture, const Bitmap& source, Bitmap& replaced) {
    Bitmap restored;
    restored.Assign(source);
    const DrawState state = picture.State();
    replaced = std::move(picture);
    picture = std::move(restored);
    picture.State() = state;
}

} // namespace

bool UndoHistory::Undo(Bitmap& picture, DocumentId document) {
    if (!CanUndo(document)) return false;
    Exchange(picture, FUndo, FRedo);
    FUndoEnabled = false;
    FRedoEnabled = true;
    return true;
}

bool UndoHistory::Redo(Bitmap& picture, DocumentId document) {
    if (!CanRedo(document)) return false;
    Exchange(picture, FRedo, FUndo);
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
