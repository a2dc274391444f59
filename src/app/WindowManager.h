// What the editor asks of the X server besides what Qt asks.
#pragma once

namespace rasto {

// Whether a window manager runs that honours a request to maximise a top-level window. On a bare
// X server (no window manager, or one without the extended hints) nothing maximises a window, so
// the program sizes its main window itself.
bool WindowManagerMaximises();

// A connection of the editor's own to the X server at `display` (":0"), open while the object
// lives. An X server resets when its last client goes and refuses connections meanwhile, so one
// made to see whether the server answers stays open until Qt has connected too.
class XServerConnection {
public:
    explicit XServerConnection(const char* display);
    ~XServerConnection();
    XServerConnection(const XServerConnection&) = delete;
    XServerConnection& operator=(const XServerConnection&) = delete;

    // Whether the server answered; also true where the editor is built without the X library,
    // which leaves the answer to Qt.
    bool Answered() const { return FAnswered; }

private:
    void* FConnection = nullptr;
    bool FAnswered = true;
};

} // namespace rasto
