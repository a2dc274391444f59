// One step of undo and one of redo for the whole program.
//
// Two whole-picture copies: the snapshot taken before the last change (UndoBitmap) and the
// picture replaced by the last Undo (RedoBitmap). Undo and Redo alternate between the same two
// pictures until the next snapshot. The pair remembers which document it was taken from and acts
// only on that one, so it can never put one document's picture into another, nor an empty picture
// into a document. Creating a document empties both and disables both commands.
//
// Documents are named by an id the caller gives (0 means "no document").
#pragma once

#include "raster/Bitmap.h"

#include <cstdint>

namespace rasto {

using DocumentId = std::uint64_t;

class UndoHistory {
public:
    // Copies `picture` as the step back; Undo enabled, Redo disabled.
    void TakeUndoSnapshot(const Bitmap& picture, DocumentId document);

    bool CanUndo(DocumentId active) const;
    bool CanRedo(DocumentId active) const;

    // Exchange the picture with the snapshot. The picture keeps its own drawing state. Return
    // false and change nothing when the command is not enabled for this document; throw
    // std::bad_alloc and change nothing when the copy of the snapshot cannot be made.
    bool Undo(Bitmap& picture, DocumentId document);
    bool Redo(Bitmap& picture, DocumentId document);

    // Both snapshots emptied, both commands disabled.
    void Clear();

    const Bitmap& UndoBitmap() const { return FUndo; }
    const Bitmap& RedoBitmap() const { return FRedo; }
    DocumentId Owner() const { return FOwner; }

private:
    Bitmap FUndo;
    Bitmap FRedo;
    DocumentId FOwner = 0;
    bool FUndoEnabled = false;
    bool FRedoEnabled = false;
};

} // namespace rasto
