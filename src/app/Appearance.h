// The finishing of the main window once its commands exist: the tool area's background, the
// decorative picture, the program's icon, the hint component MHint1 that paints every tooltip, and
// the about box, made once.
#pragma once

class QWidget;

namespace rasto {

class TForm1;
class TAboutFrm;
class TMHint;

void DressMainWindow(TForm1& form);

// The main window's hint component and about box (null before DressMainWindow).
TMHint* MainHint(const TForm1& form);
TAboutFrm* AboutBox(const TForm1& form);

} // namespace rasto
