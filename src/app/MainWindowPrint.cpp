// TForm1: the print command.
#include "MainWindow.h"

#include "ChildU.h"
#include "ui/Dialogs.h"
#include "ui/printFormU.h"

#include <QCheckBox>

namespace rasto {

void TForm1::ToolButton17Click(TChild& child) {
    PrintForm->exec();
    ReturnFocus(this);
    if (!PrintForm->ok->isChecked()) return;
    // Unchecked before printing, so that a failed print does not make the next cancel print.
    PrintForm->ok->setChecked(false);
    Guarded([&] {
        PrintPicture(PrintForm->Printer(), child.Picture(), child.windowTitle(),
                     PrintForm->Portrait(), PrintForm->CopyCount(), PrintForm->Centred());
    });
}

} // namespace rasto
