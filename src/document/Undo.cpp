#include "Undo.h"

#include <utility>

namespace rasto {

namespace {

// The picture takes the other's pixels and the other the picture's; the picture keeps its own
// drawing state.
void Exchange(Bitmap& picture, Bitmap& other) {
    std::swap(picture.State(), other.State());
    std::swap(picture, other);
}

} // namespace

void UndoHistory::TakeUndoSnapshot(const Bitmap& picture, DocumentId document) {
    // The step forward is about to become unreachable: when only its buffer is large enough, the
    // snapshot goes there.
    if (FUndo.ByteSize() < picture.ByteSize() && FRedo.ByteSize() >= picture.ByteSize())
        std::swap(FUndo, FRedo);
    FUndo.Assign(picture);
    FOwner = document;
    FUndoEnabled = true;
    FRedoEnabled = false;
    FSpare = Bitmap();
}

void UndoHistory::ApplyEffect(const EffectCommand& command, Bitmap& picture, DocumentId document,
                              const EffectInputs& inputs, const Progress& progress) {
    if (command.Variant != EffectVariant::Rotation) {
        // The snapshot is made by the command (in the routine's own pass where it can be), in
        // whichever of the two buffers already fits; the other is the spare.
        if (FUndo.ByteSize() < picture.ByteSize() && FRedo.ByteSize() >= picture.ByteSize())
            std::swap(FUndo, FRedo);
        FUndoEnabled = false;
        FRedoEnabled = false;
        FSpare = Bitmap();
        try {
            rasto::ApplyEffect(command, picture, FRedo, inputs, progress, &FUndo);
        } catch (...) {
            TakeUndoSnapshot(picture, document);
            throw;
        }
        FOwner = document;
        FUndoEnabled = true;
        return;
    }
    ReplacePicture(picture, document, picture.Height(), picture.Width(), PixelFormat::Device,
                   [&](Bitmap& out) { command.Routine(picture, out, nullptr, inputs, progress); });
}

void UndoHistory::ReplacePicture(Bitmap& picture, DocumentId document, int width, int height,
                                 PixelFormat format,
                                 const std::function<void(Bitmap& out)>& build) {
    // Of the two buffers, one that already has the result's shape (after a rotation, the picture
    // of two turns ago) is the work buffer; the other goes before the result is made.
    FUndoEnabled = false;
    FRedoEnabled = false;
    FSpare = Bitmap();
    auto fits = [&](const Bitmap& b) {
        return b.Width() == width && b.Height() == height && b.Format() == format;
    };
    if (!fits(FRedo) && fits(FUndo)) std::swap(FUndo, FRedo);
    FUndo = Bitmap();
    try {
        build(FRedo);
    } catch (...) {
        TakeUndoSnapshot(picture, document);
        throw;
    }
    // The old picture becomes the snapshot and the result the picture.
    Exchange(picture, FRedo);
    std::swap(FUndo, FRedo);
    FOwner = document;
    FUndoEnabled = true;
}

bool UndoHistory::CanUndo(DocumentId active) const {
    return FUndoEnabled && active != 0 && active == FOwner;
}

bool UndoHistory::CanRedo(DocumentId active) const {
    return FRedoEnabled && active != 0 && active == FOwner;
}

bool UndoHistory::Undo(Bitmap& picture, DocumentId document) {
    if (!CanUndo(document)) return false;
    Exchange(picture, FUndo);
    std::swap(FUndo, FRedo);
    FUndoEnabled = false;
    FRedoEnabled = true;
    return true;
}

bool UndoHistory::Redo(Bitmap& picture, DocumentId document) {
    if (!CanRedo(document)) return false;
    Exchange(picture, FRedo);
    std::swap(FUndo, FRedo);
    FRedoEnabled = false;
    FUndoEnabled = true;
    return true;
}

void UndoHistory::Clear() {
    FUndo = Bitmap();
    FRedo = Bitmap();
    FSpare = Bitmap();
    FOwner = 0;
    FUndoEnabled = false;
    FRedoEnabled = false;
}

} // namespace rasto
