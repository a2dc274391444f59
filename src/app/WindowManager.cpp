/*
 * Asks two things over xcb: whether a window manager announces itself, through Qt's connection,
 * and whether the server answers at all, through a connection of its own. Built without xcb, both
 * answers are true.
 */
#include "WindowManager.h"

#include <QGuiApplication>

#if defined(RASTO_HAVE_XCB)
#if QT_CONFIG(xcb)
#define RASTO_ASK_X11 1
#endif
#endif

#if defined(RASTO_ASK_X11)
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace rasto {

bool WindowManagerMaximises() {
#if defined(RASTO_ASK_X11)
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true; // not X11: the platform maximises
    xcb_connection_t* c = x11->connection();
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    // A window manager of the extended hints names its check window on the root window.
    static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    // The 1 asks for the atom only if it exists, so a name no client has used comes back as none
    // instead of being created.
    std::unique_ptr<xcb_intern_atom_reply_t, Free> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, Free> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // The length is in bytes: one 32-bit window id gives 4, a missing property 0.
    return property && xcb_get_property_value_length(property.get()) >= 4;
#else
    return true;
#endif
}

XServerConnection::XServerConnection(const char* display) {
#if defined(RASTO_ASK_X11)
    xcb_connection_t* c = xcb_connect(display, nullptr);
    FConnection = c;
    // xcb_connect never returns null; even a failed connection is an object the destructor has to
    // release.
    FAnswered = xcb_connection_has_error(c) == 0;
#else
    (void)display;
#endif
}

XServerConnection::~XServerConnection() {
#if defined(RASTO_ASK_X11)
    xcb_disconnect(static_cast<xcb_connection_t*>(FConnection));
#endif
}

} // namespace rasto
