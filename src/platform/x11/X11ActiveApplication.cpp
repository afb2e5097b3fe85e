#include "x11/X11ActiveApplication.h"

#include "FileManagers.h"
#include "x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace morphlane::x11 {

X11ActiveApplication::X11ActiveApplication(X11Connection& connection)
    : m_connection(connection)
    , m_activeAtom(connection.atom("_NET_ACTIVE_WINDOW"))
{
    // Other clients' masks on the root window are theirs; this adds ours on this connection only.
    m_connection.selectRootInput(PropertyChangeMask);
    m_connection.addEventHandler([this](XEvent& event) {
        if (event.type == PropertyNotify && event.xproperty.window == m_connection.root() &&
            event.xproperty.atom == m_activeAtom) {
            // Read now, while nothing waits for it, rather than when the trigger fires and would wait for it.
            m_activeKnown = false;
            windowClass(activeWindow());
            // Observers may add observers; walk a copy.
            const auto observers = m_observers;
            for (const auto& observer : observers)
                observer();
        }
    });
}

void X11ActiveApplication::addActivationObserver(std::function<void()> changed)
{
    m_observers.push_back(std::move(changed));
}

unsigned long X11ActiveApplication::activeWindow()
{
    // Kept until the window manager changes the property: the trigger asks at every tap.
    if (m_activeKnown)
        return m_active;
    Display* display = m_connection.display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, m_connection.root(), m_activeAtom, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &remaining, &data);
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    m_connection.dispatchQueuedLater();
    m_active = 0;
    if (status == Success && type == XA_WINDOW && format == 32 && count >= 1 && data)
        m_active = reinterpret_cast<const unsigned long*>(data)[0];
    m_activeKnown = true;
    return m_active;
}

std::pair<std::string, std::string> X11ActiveApplication::windowClass(unsigned long window)
{
    if (window == 0)
        return {};
    // A window keeps its class; the one asked last is kept (the active one, asked at every tap).
    if (window == m_classWindow)
        return m_class;
    XClassHint hint{nullptr, nullptr};
    Status status = 0;
    // The window may be gone by now (BadWindow): that is no file manager.
    m_connection.trapErrors([&] { status = XGetClassHint(m_connection.display(), window, &hint); });
    std::unique_ptr<char, int (*)(void*)> name(hint.res_name, XFree);
    std::unique_ptr<char, int (*)(void*)> klass(hint.res_class, XFree);
    if (!status)
        return {};
    m_classWindow = window;
    m_class = {name ? std::string(name.get()) : std::string(), klass ? std::string(klass.get()) : std::string()};
    return m_class;
}

bool X11ActiveApplication::isFileManagerFrontmost()
{
    const auto [instance, className] = windowClass(activeWindow());
    if (instance.empty() && className.empty())
        return false;
    return isFileManagerWindowClass(instance, className);
}

} // namespace morphlane::x11
