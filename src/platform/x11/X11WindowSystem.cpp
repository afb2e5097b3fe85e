#include "x11/X11WindowSystem.h"

#include "x11/X11Connection.h"

#include <QRegion>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace morphlane::x11 {

X11WindowSystem::X11WindowSystem(X11Connection& connection)
    : m_connection(connection)
{
}

bool X11WindowSystem::hasCompositor()
{
    Display* display = m_connection.display();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, m_connection.atom(name.c_str())) != None;
}

void X11WindowSystem::setBlurBehind(QWindow* window, bool enable)
{
    if (!window)
        return;
    Display* display = m_connection.display();
    const Atom hint = m_connection.atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    const auto id = static_cast<Window>(window->winId());
    // An empty region asks for the whole window.
    m_connection.trapErrors([&] {
        if (enable)
            XChangeProperty(display, id, hint, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
        else
            XDeleteProperty(display, id, hint);
    });
}

void X11WindowSystem::setShapeMask(QWindow* window, const QRegion& region)
{
    // Qt's xcb backend sets the window's shape (X shape extension) at the device pixel ratio.
    if (window)
        window->setMask(region);
}

} // namespace morphlane::x11
