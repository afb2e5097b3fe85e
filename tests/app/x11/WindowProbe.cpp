#include "WindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morphlane::test {
namespace {

Display* display(void* d)
{
    return static_cast<Display*>(d);
}

// The raw items of a 32-bit property (as longs), or none.
std::vector<unsigned long> items(Display* d, Window id, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> result;
    if (XGetWindowProperty(d, id, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        result.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return result;
}

} // namespace

WindowProbe::WindowProbe()
    : m_display(XOpenDisplay(nullptr))
{
}

WindowProbe::~WindowProbe()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

QStringList WindowProbe::atoms(unsigned long id, const char* name)
{
    QStringList names;
    for (const unsigned long atom : items(display(m_display), id, name, XA_ATOM)) {
        char* text = XGetAtomName(display(m_display), atom);
        names << QString::fromLatin1(text);
        XFree(text);
    }
    return names;
}

long WindowProbe::wmState(unsigned long id)
{
    const Atom state = XInternAtom(display(m_display), "WM_STATE", False);
    const std::vector<unsigned long> values = items(display(m_display), id, "WM_STATE", state);
    return values.empty() ? 0 : static_cast<long>(values.front());
}

std::vector<unsigned long> WindowProbe::motifHints(unsigned long id)
{
    const Atom hints = XInternAtom(display(m_display), "_MOTIF_WM_HINTS", False);
    return items(display(m_display), id, "_MOTIF_WM_HINTS", hints);
}

bool WindowProbe::viewable(unsigned long id)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display(m_display), id, &attributes) && attributes.map_state == IsViewable;
}

std::vector<unsigned long> WindowProbe::stacking()
{
    Display* d = display(m_display);
    return items(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

void WindowProbe::minimise(unsigned long id)
{
    Display* d = display(m_display);
    XIconifyWindow(d, id, DefaultScreen(d));
    XSync(d, False);
}

} // namespace morphlane::test
