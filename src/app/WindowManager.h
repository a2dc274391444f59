// What the editor asks of the X server besides what Qt asks.
#pragma once

namespace rasto {

// Whether a window manager runs that honours a request to maximise a top-level window. On a bare
// X server (no window manager, or one without the extended hints) nothing maximises a window, so
// the program sizes its main window itself.
bool WindowManagerMaximises();

// Whether an X server answers at `display` (":0"); also true where the editor is built without
// the X library, which leaves the answer to Qt.
bool XDisplayOpens(const char* display);

} // namespace rasto
