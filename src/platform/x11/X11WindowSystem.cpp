#include "x11/X11WindowSystem.h"

#include "x11/X11Connection.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QRegion>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

#include <cstring>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace morphlane::x11 {

X11WindowSystem::X11WindowSystem(X11Connection& connection)
    : m_connection(connection)
{
}

bool X11WindowSystem::hasCompositor()
{
    if (m_compositor >= 0)
        return m_compositor == 1;
    Display* display = m_connection.display();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    m_compositorAtom = m_connection.atom(name.c_str());
    int eventBase = 0;
    int errorBase = 0;
    const bool follow = XFixesQueryExtension(display, &eventBase, &errorBase);
    if (follow) {
        m_xfixesEventBase = eventBase;
        int major = 5;
        int minor = 0;
        XFixesQueryVersion(display, &major, &minor);
        // Selected before the owner is read, so that no change falls between the two.
        XFixesSelectSelectionInput(display, m_connection.root(), m_compositorAtom,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        m_connection.addEventHandler([this](XEvent& event) {
            if (event.type != m_xfixesEventBase + XFixesSelectionNotify)
                return;
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.selection == m_compositorAtom)
                m_compositor = notify.owner != None ? 1 : 0;
        });
    }
    const bool owned = XGetSelectionOwner(display, m_compositorAtom) != None;
    if (follow)
        m_compositor = owned ? 1 : 0;
    return owned;
}

void X11WindowSystem::enterWithoutDeviceQuery(QWindow* window)
{
    if (!window || !qtConnection())
        return;
    if (!m_enterFilter) {
        int opcode = 0;
        int firstEvent = 0;
        int firstError = 0;
        // Extension numbers are the server's, the same on Qt's connection as on ours.
        if (!XQueryExtension(m_connection.display(), "XInputExtension", &opcode, &firstEvent, &firstError))
            return;
        m_enterFilter = std::make_unique<EnterFilter>(opcode);
        QCoreApplication::instance()->installNativeEventFilter(m_enterFilter.get());
    }
    auto& windows = m_enterFilter->windows;
    std::erase_if(windows, [](const QPointer<QWindow>& known) { return known.isNull(); });
    if (std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.emplace_back(window);
}

bool X11WindowSystem::EnterFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_ge_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC || event->extension != m_xiOpcode ||
        event->event_type != XI_Enter)
        return false;
    // The event as it came on the wire, except that xcb put a field of its own (the full sequence number) at
    // byte 32: what followed there comes 4 bytes later.
    xXIEnterEvent enter{};
    const auto* bytes = static_cast<const char*>(message);
    std::memcpy(&enter, bytes, 32);
    std::memcpy(reinterpret_cast<char*>(&enter) + 32, bytes + 36, sizeof(enter) - 32);
    // Enters that come of grabs or from a window's own children are left to Qt, which weighs those.
    if (enter.mode != XINotifyNormal || enter.detail == XINotifyInferior)
        return false;
    for (const QPointer<QWindow>& window : windows) {
        if (!window || window->winId() != enter.event)
            continue;
        // Scaled screens are left to Qt, which maps the server's pixels to its own.
        if (window->devicePixelRatio() != 1.0)
            return false;
        const QPointF local(enter.event_x / 65536.0, enter.event_y / 65536.0);
        const QPointF global(enter.root_x / 65536.0, enter.root_y / 65536.0);
        QCoreApplication::postEvent(window, new QEnterEvent(local, local, global));
        return true;
    }
    return false;
}

void X11WindowSystem::settleFrames(QWidget* widget)
{
    QBackingStore* store = widget ? widget->backingStore() : nullptr;
    if (!store || store->size().isEmpty() || widget->isVisible() || !qtConnection())
        return;
    const QRegion whole(QRect(QPoint(), store->size()));
    store->beginPaint(whole);
    store->endPaint();
}

void X11WindowSystem::setBlurBehind(QWindow* window, bool enable)
{
    if (!window)
        return;
    Display* display = m_connection.display();
    const Atom hint = m_connection.atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    const auto id = static_cast<Window>(window->winId());
    // Asked again at every change of the panel's shape: only a change is sent, and without waiting for the
    // server (the window is ours and alive; an error would be logged).
    const QString state = QStringLiteral("%1:%2").arg(id).arg(enable);
    const char* const stateProperty = "_morphlaneBlurBehind";
    if (window->property(stateProperty).toString() == state)
        return;
    window->setProperty(stateProperty, state);
    // An empty region asks for the whole window.
    if (enable)
        XChangeProperty(display, id, hint, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    else
        XDeleteProperty(display, id, hint);
    XFlush(display);
}

void X11WindowSystem::setShapeMask(QWindow* window, const QRegion& region)
{
    // Qt's xcb backend sets the window's shape (X shape extension) at the device pixel ratio.
    if (window)
        window->setMask(region);
}

QPoint X11WindowSystem::pointerPosition()
{
    if (const auto asked = m_pointer.take())
        return *asked;
    return QCursor::pos();
}

TrayColors X11WindowSystem::trayColors(const QRect& icon)
{
    Display* display = m_connection.display();
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Window tray = XGetSelectionOwner(display, m_connection.atom(name.c_str()));
    if (tray == None)
        return {};
    TrayColors colors;
    m_connection.trapErrors([&] {
        // Twelve 16-bit channels: foreground, error, warning and success, each red, green, blue.
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, tray, m_connection.atom("_NET_SYSTEM_TRAY_COLORS"), 0, 12, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            if (type == XA_CARDINAL && format == 32 && count >= 3) {
                const auto* values = reinterpret_cast<const unsigned long*>(data);
                colors.foreground = QColor::fromRgba64(static_cast<quint16>(values[0]), static_cast<quint16>(values[1]),
                                                       static_cast<quint16>(values[2]));
            }
            XFree(data);
        }

        // The panel: the middle lightness of the screen's pixels in a band around the icon (the tray's manager
        // window is often an invisible one, and the icon's own pixels are ours).
        if (icon.isEmpty())
            return;
        constexpr int band = 4;
        const int screenWidth = DisplayWidth(display, DefaultScreen(display));
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        const QRect area = icon.adjusted(-band, -band, band, band) & QRect(0, 0, screenWidth, screenHeight);
        if (area.isEmpty())
            return;
        // XDestroyImage is a macro of Xutil.h.
        const auto destroy = [](XImage* image) { XDestroyImage(image); };
        const std::unique_ptr<XImage, decltype(destroy)> image(
            XGetImage(display, m_connection.root(), area.x(), area.y(), static_cast<unsigned>(area.width()),
                      static_cast<unsigned>(area.height()), AllPlanes, ZPixmap),
            destroy);
        Visual* visual = DefaultVisual(display, DefaultScreen(display));
        if (!image || visual->c_class != TrueColor)
            return;
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (mask == 0)
                return 0;
            while (!(mask & 1)) {
                mask >>= 1;
                pixel >>= 1;
            }
            return static_cast<int>((pixel & mask) * 255 / mask);
        };
        std::vector<QColor> pixels;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                if (icon.contains(area.topLeft() + QPoint(x, y)))
                    continue;
                const unsigned long pixel = XGetPixel(image.get(), x, y);
                pixels.push_back(QColor(channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                                        channel(pixel, visual->blue_mask)));
            }
        if (pixels.empty())
            return;
        const auto middle = pixels.begin() + static_cast<std::ptrdiff_t>(pixels.size() / 2);
        std::nth_element(pixels.begin(), middle, pixels.end(),
                         [](const QColor& a, const QColor& b) { return a.lightness() < b.lightness(); });
        colors.background = *middle;
    });
    return colors;
}

} // namespace morphlane::x11
