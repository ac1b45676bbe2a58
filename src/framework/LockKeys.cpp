/*
 * Tracks the Caps, Num and Scroll Lock toggles in one of two ways. Where Qt runs on xcb and an X11
 * display is reachable, it reads the XKB named indicators. Otherwise it flips its own copy on each
 * lock key press it sees. Refresh sets m_bReadable once it finds a display, and OnKey picks its
 * path by that flag.
 */
#include "framework/LockKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#ifdef SKARVEL_HAVE_X11
#include <X11/XKBlib.h>
// Xlib names clash with Qt's event types.
#undef KeyPress
#undef KeyRelease
#endif

namespace skarvel {

namespace {

#ifdef SKARVEL_HAVE_X11
Display* X11Display() {
    // Any other Qt platform, or no X11 interface, gives nullptr, so the state falls back to
    // following key presses.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool ReadIndicator(Display* dpy, const char* name) {
    // With only_if_exists set to True, a name the server does not know gives 0, read as off; the
    // atom is not created.
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == 0) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(dpy, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on;
}
#endif

}  // namespace

LockKeys::LockKeys() { Refresh(); }

void LockKeys::Refresh() {
#ifdef SKARVEL_HAVE_X11
    if (Display* dpy = X11Display()) {
        m_bReadable = true;
        m_state.caps = ReadIndicator(dpy, "Caps Lock");
        m_state.num = ReadIndicator(dpy, "Num Lock");
        m_state.scroll = ReadIndicator(dpy, "Scroll Lock");
    }
#endif
}

void LockKeys::OnKey(const QKeyEvent& e) {
    if (m_bReadable) {
        // A readable state is re-read whole on any key event, so the event need not be a lock key.
        Refresh();
        return;
    }
    // Releases and auto-repeats are skipped, so a held lock key toggles the state only once.
    if (e.type() != QEvent::KeyPress || e.isAutoRepeat()) return;
    switch (e.key()) {
        case Qt::Key_CapsLock:
            m_state.caps = !m_state.caps;
            break;
        case Qt::Key_NumLock:
            m_state.num = !m_state.num;
            break;
        case Qt::Key_ScrollLock:
            m_state.scroll = !m_state.scroll;
            break;
        default:
            break;
    }
}

}  // namespace skarvel
