// TForm1: the effect commands, the colour-depth drop-down and "Wyczyść", all built from the
// command tables of the effects, and the one frame every effect runs in.
#include "MainWindow.h"

#include "ChildU.h"
#include "Hint.h"
#include "effects/EffectCommands.h"
#include "ui/ALStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

namespace rasto {

void TForm1::CreateEffectCommands() {
    for (const EffectCommand& row : kEffectCommands) {
        QMenu* menu = row.Menu == EffectMenu::Rotate ? Obr1 : Efekty1;
        if (row.SeparatorBefore) {
            if (!menu->isEmpty()) menu->addSeparator();
            ToolBar2->addSeparator();
        }
        const QString caption = QString::fromUtf8(row.Caption);
        const QString shortHint = QString::fromUtf8(row.ShortHint);
        QString hint;
        if (*row.ShortHint) hint = shortHint + QLatin1Char('|') + QString::fromUtf8(row.LongHint);
        QAction* item =
            AddItem(menu, row.MenuItem, caption, QString::fromUtf8(row.Shortcut), nullptr, hint);
        connect(item, &QAction::triggered, this, [this, &row] { RunEffect(row); });
        AddButton(ToolBar2, row.Button, item);
        FEffectActions.push_back(item);
    }
    ToolBar2->addSeparator();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QLatin1String(kDepthPopupMenu));
    for (int i = 0; i < static_cast<int>(kDepthCommands.size()); ++i) {
        const DepthCommand& row = kDepthCommands[static_cast<std::size_t>(i)];
        QAction* item = new QAction(QString::fromUtf8(row.Caption), this);
        item->setObjectName(QLatin1String(row.MenuItem));
        connect(item, &QAction::triggered, this, [this, i] { ColorDepthClick(i); });
        PopupMenu1->addAction(item);
    }
    // The colour-depth button has no menu item of its own: its action only carries the hint,
    // the picture and the enabled state; the depths are in its drop-down menu.
    auto* depth = new QAction(this);
    SetHint(depth, QString::fromUtf8(kDepthHint));
    ToolButton46 = AddButton(ToolBar2, kDepthButton, depth);
    ToolButton46->setMenu(PopupMenu1);
    ToolButton46->setPopupMode(QToolButton::MenuButtonPopup);
    FEffectActions.push_back(depth);

    Wyczy1 = AddItem(Obraz1, kClearCommand.MenuItem, QString::fromUtf8(kClearCommand.Caption),
                     QString(), &TForm1::Wyczy1Click);
}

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

void TForm1::RunEffect(const EffectCommand& command) {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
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
        child->Image->Freeze();
        const struct Thaw {
            TPictureView* View;
            ~Thaw() { View->Thaw(); }
        } thaw{child->Image};
        RunRoutine(QString::fromUtf8(command.StatusText), [&] {
            FUndo.ApplyEffect(command, child->Picture(), child->Id(), inputs, progress);
        });
    });
    UpdateUndoCommands();
    if (!done) return;
    if (command.Variant == EffectVariant::Rotation) {
        child->TakePictureSize();
        child->PictureChanged();
        child->FormResize();
    } else {
        child->PictureChanged();
    }
    child->Modified = true;
}

void TForm1::ColorDepthClick(int depthIndex) {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
    // The converted picture is made apart and the old one becomes the snapshot: no copy of it.
    const PixelFormat format = kDepthCommands.at(static_cast<std::size_t>(depthIndex)).Format;
    Bitmap& picture = child->Picture();
    const bool done = Guarded([&] {
        FUndo.ReplacePicture(picture, child->Id(), picture.Width(), picture.Height(), format,
                             [&](Bitmap& out) { ColorDepthInto(picture, format, out); });
    });
    UpdateUndoCommands();
    if (!done) return;
    child->PictureChanged();
    child->Modified = true;
}

void TForm1::Wyczy1Click() {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
    ToolButton4Click();
    Bitmap& picture = child->Picture();
    const bool done = Guarded([&] {
        FUndo.ReplacePicture(picture, child->Id(), picture.Width(), picture.Height(),
                             PixelFormat::Device,
                             [&](Bitmap& out) { ClearInto(picture, FBrushColor, out); });
    });
    UpdateUndoCommands();
    if (!done) return;
    child->PictureChanged();
    child->Modified = true;
}

} // namespace rasto
