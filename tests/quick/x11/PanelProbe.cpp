#include "PanelProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace morphlane::test {

namespace {

Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

// The first 32-bit value of a property of `window`, or 0.
unsigned long cardinal(Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data && count > 0 && format == 32)
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data)
        XFree(data);
    return value;
}

ProbedWindow describe(Display* display, Window window, const XWindowAttributes& attributes)
{
    int boundingShaped = 0;
    int clipShaped = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned w = 0, h = 0, cw = 0, ch = 0;
    XShapeQueryExtents(display, window, &boundingShaped, &x, &y, &w, &h, &clipShaped, &cx, &cy, &cw, &ch);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    return {window, QRect(rootX, rootY, attributes.width, attributes.height), attributes.override_redirect != 0,
            attributes.depth, boundingShaped != 0};
}

// Calls `visit` for every window below `window`, depth first.
template <typename Visit> void forEachDescendant(Display* display, Window window, const Visit& visit)
{
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        visit(children[i]);
        forEachDescendant(display, children[i], visit);
    }
    if (children)
        XFree(children);
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

PanelProbe::PanelProbe()
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("no X display");
    // Windows may go away between two requests.
    XSetErrorHandler(ignoreErrors);
}

PanelProbe::~PanelProbe()
{
    XCloseDisplay(dpy(m_display));
}

std::vector<ProbedWindow> PanelProbe::panels(long long pid)
{
    Display* display = dpy(m_display);
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<ProbedWindow> found;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            !attributes.override_redirect)
            continue;
        if (static_cast<long long>(cardinal(display, children[i], "_NET_WM_PID", XA_CARDINAL)) != pid)
            continue;
        found.push_back(describe(display, children[i], attributes));
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<ProbedWindow> PanelProbe::windowsOf(long long pid)
{
    Display* display = dpy(m_display);
    std::vector<ProbedWindow> found;
    forEachDescendant(display, DefaultRootWindow(display), [&](Window window) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
            static_cast<long long>(cardinal(display, window, "_NET_WM_PID", XA_CARDINAL)) == pid)
            found.push_back(describe(display, window, attributes));
    });
    return found;
}

bool PanelProbe::isInsideWindowOf(unsigned long id, long long pid)
{
    Display* display = dpy(m_display);
    Window window = id;
    while (window && window != DefaultRootWindow(display)) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        window = parent;
        if (window && static_cast<long long>(cardinal(display, window, "_NET_WM_PID", XA_CARDINAL)) == pid)
            return true;
    }
    return false;
}

unsigned long PanelProbe::trayOwner()
{
    Display* display = dpy(m_display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
}

QString PanelProbe::windowTitle(unsigned long id)
{
    Display* display = dpy(m_display);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
    if (data)
        XFree(data);
    return title;
}

unsigned long PanelProbe::activeWindow()
{
    Display* display = dpy(m_display);
    return cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
}

QString PanelProbe::windowClass(unsigned long id)
{
    XClassHint hint{};
    if (!XGetClassHint(dpy(m_display), id, &hint))
        return {};
    const QString name = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

QRect PanelProbe::geometry(unsigned long id)
{
    Display* display = dpy(m_display);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, id, &attributes) ||
        !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return {x, y, attributes.width, attributes.height};
}

QImage PanelProbe::screenImage(const QRect& area)
{
    Display* display = dpy(m_display);
    // XDestroyImage is a macro of Xutil.h.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), static_cast<unsigned>(area.width()),
                  static_cast<unsigned>(area.height()), AllPlanes, ZPixmap),
        destroy);
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // The test servers run at depth 24, whose pixels are QImage's RGB32 ones.
    if (!image || visual->c_class != TrueColor || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff)
        return {};
    QImage result(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xff000000u | static_cast<QRgb>(XGetPixel(image.get(), x, y) & 0xffffff);
    }
    return result;
}

QPoint PanelProbe::pointer()
{
    Display* display = dpy(m_display);
    Window rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

} // namespace morphlane::test
