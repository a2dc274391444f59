// TForm1: the effect commands, the colour depths and "Wyczyść", and the one frame every effect
// runs in.
#include "MainWindow.h"

#include "ChildU.h"
#include "effects/EffectCommands.h"
#include "ui/ALStatusBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

namespace rasto {

void TForm1::RunRoutine(const QString& status, const std::function<void()>& body) {
    FRoutineRunning = true;
    SetPanelText(3, status);
    FProgress->setGeometry(StatusBar->Panel(0)->geometry());
    FProgress->setValue(0);
    FProgress->show();
    try {
        body();
    } catch (...) {
        FProgress->hide();
        SetPanelText(3, QString());
        FRoutineRunning = false;
        throw;
    }
    FProgress->hide();
    SetPanelText(3, QString());
    FRoutineRunning = false;
}

void TForm1::RunEffect(TChild& child, const EffectCommand& command) {
    ToolButton4Click();
    // The undo snapshot is taken with the command. A routine that fails (Light on a picture with
    // no rows) leaves the picture as it was, and the steps after it do not run: the document is
    // not marked modified.
    const bool done = Guarded([&] {
        EffectInputs inputs;
        inputs.PenColor = FPenColor;
        QElapsedTimer sincePump;
        // Called once a row: the window repaints and takes clicks and keys while the routine
        // works, at the first row (so the status text shows at once) and then every 30 ms;
        // commands that would change or close the picture wait (RoutineRunning).
        auto progress = [this, &sincePump](int done, int total) {
            if (sincePump.isValid() && sincePump.elapsed() < 30) return;
            sincePump.start();
            FProgress->setMaximum(std::max(total, 1));
            FProgress->setValue(done);
            QApplication::processEvents();
        };
        // The routine may change the picture in place while the window repaints: it shows the
        // picture as it was until the result is complete.
        child.Image->Freeze();
        const struct Thaw {
            TPictureView* View;
            ~Thaw() { View->Thaw(); }
        } thaw{child.Image};
        RunRoutine(QString::fromUtf8(command.StatusText), [&] {
            FUndo.ApplyEffect(command, child.Picture(), child.Id(), inputs, progress);
        });
    });
    UpdateUndoCommands();
    if (!done) return;
    if (command.Variant == EffectVariant::Rotation) {
        child.TakePictureSize();
        child.PictureChanged();
        child.FormResize();
    } else {
        child.PictureChanged();
    }
    child.Modified = true;
}

void TForm1::ColorDepthClick(TChild& child, int depthIndex) {
    // The converted picture is made apart and the old one becomes the snapshot: no copy of it.
    const PixelFormat format = kDepthCommands.at(static_cast<std::size_t>(depthIndex)).Format;
    Bitmap& picture = child.Picture();
    const bool done = Guarded([&] {
        FUndo.ReplacePicture(picture, child.Id(), picture.Width(), picture.Height(), format,
                             [&](Bitmap& out) { ColorDepthInto(picture, format, out); });
    });
    UpdateUndoCommands();
    if (!done) return;
    child.PictureChanged();
    child.Modified = true;
}

void TForm1::Wyczy1Click(TChild& child) {
    ToolButton4Click();
    Bitmap& picture = child.Picture();
    const bool done = Guarded([&] {
        FUndo.ReplacePicture(picture, child.Id(), picture.Width(), picture.Height(),
                             PixelFormat::Device,
                             [&](Bitmap& out) { ClearInto(picture, FBrushColor, out); });
    });
    UpdateUndoCommands();
    if (!done) return;
    child.PictureChanged();
    child.Modified = true;
}

} // namespace rasto
