// Whether a window manager runs that honours a request to maximise a top-level window. On a bare
// X server (no window manager, or one without the extended hints) nothing maximises a window, so
// the program sizes its main window itself.
#pragma once

namespace rasto {

bool WindowManagerMaximises();

} // namespace rasto
