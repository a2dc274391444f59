// One step of undo and one of redo for the whole program.
//
// Two whole-picture copies: the snapshot taken before the last change (UndoBitmap) and the
// picture replaced by the last Undo (RedoBitmap). Undo and Redo alternate between the same two
// pictures until the next snapshot; they exchange buffers with the picture, so they copy nothing
// and cannot fail. A snapshot copies into a buffer the history already holds when its size fits,
// so repeated commands on one picture take no fresh memory. The pair remembers which document it
// was taken from and acts only on that one, so it can never put one document's picture into
// another, nor an empty picture into a document. Creating a document empties both and disables both
// commands.
//
// Documents are named by an id the caller gives (0 means "no document").
#pragma once

#include "effects/EffectCommands.h"
#include "raster/Bitmap.h"

#include <cstdint>
#include <functional>

namespace rasto {

using DocumentId = std::uint64_t;

class UndoHistory {
public:
    // Copies `picture` as the step back; Undo enabled, Redo disabled.
    void TakeUndoSnapshot(const Bitmap& picture, DocumentId document);

    bool CanUndo(DocumentId active) const;
    bool CanRedo(DocumentId active) const;

    // Exchange the picture with the snapshot (buffers change hands: nothing is copied and nothing
    // can fail). The picture keeps its own drawing state. Return false and change nothing when
    // the command is not enabled for this document.
    bool Undo(Bitmap& picture, DocumentId document);
    bool Redo(Bitmap& picture, DocumentId document);

    // An effect command with its step back: what TakeUndoSnapshot and then ApplyEffect with
    // Spare() as the work buffer give, in fewer passes. The snapshot is made by the command (see
    // ApplyEffect's `keep`), and a rotation, which builds its result apart from the picture, hands
    // the replaced picture's own buffer to the snapshot instead of a copy. When the command fails
    // the picture is as it was and the snapshot has been taken, as for every command.
    void ApplyEffect(const EffectCommand& command, Bitmap& picture, DocumentId document,
                     const EffectInputs& inputs, const Progress& progress = {});

    // A command that builds its result apart from the picture (a rotation, a change of colour
    // depth, "Wyczyść"), with its step back: `build` writes the result into a work buffer of the
    // history's (the one already `width` x `height` in `format`, when the history holds one), and
    // the replaced picture becomes the snapshot by move instead of a copy. Both earlier steps are
    // given up before the result is made, so it never shares memory with them. When `build` fails
    // the picture is as it was and the snapshot has been taken, as for every command.
    void ReplacePicture(Bitmap& picture, DocumentId document, int width, int height,
                        PixelFormat format, const std::function<void(Bitmap& out)>& build);

    // Both snapshots emptied, both commands disabled.
    void Clear();

    // A bitmap that neither command can reach (the step forward, while Redo is disabled, as it is
    // right after a snapshot), lent to a command as its work buffer: the history holds the memory
    // anyway, so a command run on it needs none of its own. Its contents are undefined.
    Bitmap& Spare() { return FRedoEnabled ? FSpare : FRedo; }

    const Bitmap& UndoBitmap() const { return FUndo; }
    const Bitmap& RedoBitmap() const { return FRedo; }
    DocumentId Owner() const { return FOwner; }

private:
    Bitmap FUndo;
    Bitmap FRedo;
    Bitmap FSpare; // lent while the step forward is reachable
    DocumentId FOwner = 0;
    bool FUndoEnabled = false;
    bool FRedoEnabled = false;
};

} // namespace rasto
