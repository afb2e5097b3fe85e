#include "X11Probe.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace morphlane::test {

bool hasCardinalProperty(unsigned long long id, const char* name)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x11->display(), static_cast<Window>(id), XInternAtom(x11->display(), name, False), 0, 16, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return type == XA_CARDINAL;
}

} // namespace morphlane::test
