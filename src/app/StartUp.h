// The start-up of the editor. Before its main window is made, what the process sets once; after,
// the splash screen during the pause (the files named on the command line then open with
// TForm1::OpenFiles).
#pragma once

#include "WindowManager.h"

#include <optional>
#include <string>

namespace rasto {

class TForm1;

// Before the application object is made: where the editor has no display to show a window on
// (no platform named for Qt, no Wayland display, and no X display or one that does not answer),
// the one line to print in place of Qt's abort; empty where Qt may go on. `asked` takes the
// connection made to the X server, to be kept until the application object has its own.
std::string NoDisplayMessage(int argc, char** argv, std::optional<XServerConnection>& asked);

// Once, after the application object and before the main window; the tests and benchmarks that
// make the window call it too. Qt's image reader may then decode a picture (another program's,
// pasted) as large as a bitmap may hold, where its own limit would refuse one over 128 MB.
void SetUpProcess();

// Shows the splash screen, owned by form, for passes of the start-up pause and destroys it.
void ShowSplash(TForm1& form, int passes = 2001);

} // namespace rasto
