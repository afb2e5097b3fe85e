#include "x11/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/Xlib.h>

#include <mutex>
#include <set>

Q_LOGGING_CATEGORY(lcX11, "morphlane.platform.x11")

namespace morphlane::x11 {

namespace {

// Xlib's error handler is one per process. Errors on our connections are logged or trapped; errors on any
// other Xlib connection go to the handler that was installed before ours.
std::mutex handlerMutex;
std::set<Display*> ownDisplays;
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;
Display* trappingDisplay = nullptr;
int trappedError = 0;

int onXError(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard lock(handlerMutex);
        if (ownDisplays.count(display) == 0) {
            if (previousHandler)
                return previousHandler(display, error);
            return 0;
        }
    }
    if (display == trappingDisplay) {
        if (trappedError == 0)
            trappedError = error->error_code;
        return 0;
    }
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    qCWarning(lcX11) << "X error" << text << "request" << int(error->request_code) << "minor" << int(error->minor_code);
    return 0;
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open()
{
    return adopt(connectDisplay());
}

std::unique_ptr<X11Connection> X11Connection::adopt(_XDisplay* display)
{
    if (!display)
        return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

_XDisplay* X11Connection::connectDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    {
        std::lock_guard lock(handlerMutex);
        ownDisplays.insert(display);
        if (!handlerInstalled) {
            previousHandler = XSetErrorHandler(onXError);
            handlerInstalled = true;
        }
    }
    return display;
}

X11Connection::X11Connection(_XDisplay* display)
    : m_display(display)
    , m_root(DefaultRootWindow(display))
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, m_root, &attributes))
        m_rootMask = attributes.your_event_mask;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Connection::dispatchPending);
    // Xlib may read events into its queue during any request that waits for a reply; those never make the
    // socket readable again, so look at the queue whenever the event loop is about to wait.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (XEventsQueued(m_display, QueuedAlready) > 0)
                dispatchPending();
        });
}

X11Connection::~X11Connection()
{
    m_notifier.reset();
    {
        std::lock_guard lock(handlerMutex);
        ownDisplays.erase(m_display);
    }
    XCloseDisplay(m_display);
}

unsigned long X11Connection::atom(const char* name)
{
    return XInternAtom(m_display, name, False);
}

std::optional<X11Connection::Property> X11Connection::takeProperty(unsigned long window, unsigned long property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Everything at once (16 MiB at most), and the property is gone afterwards.
    const int status = XGetWindowProperty(m_display, window, property, 0, 1L << 22, True, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
    std::optional<Property> read;
    if (status == Success) {
        // Xlib hands 32-bit items as longs.
        const int itemBytes = format == 32 ? int(sizeof(long)) : format / 8;
        read = Property{type, format,
                        data ? QByteArray(reinterpret_cast<const char*>(data), int(count) * itemBytes) : QByteArray(),
                        after != 0};
    }
    if (data)
        XFree(data);
    return read;
}

void X11Connection::selectRootInput(long mask, bool select)
{
    const long changed = select ? (m_rootMask | mask) : (m_rootMask & ~mask);
    if (changed == m_rootMask)
        return;
    m_rootMask = changed;
    XSelectInput(m_display, m_root, m_rootMask);
    XFlush(m_display);
}

void X11Connection::addEventHandler(std::function<void(_XEvent&)> handler)
{
    m_handlers.push_back(std::move(handler));
}

void X11Connection::dispatchPending()
{
    // A handler may run a local event loop; events read meanwhile wait for the outer loop.
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        for (const auto& handler : m_handlers)
            handler(event);
    }
    m_dispatching = false;
}

void X11Connection::dispatchQueuedLater()
{
    if (XEventsQueued(m_display, QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &X11Connection::dispatchPending, Qt::QueuedConnection);
}

int X11Connection::trapErrors(const std::function<void()>& requests)
{
    XSync(m_display, False);
    Display* const outer = trappingDisplay;
    const int outerError = trappedError;
    trappingDisplay = m_display;
    trappedError = 0;
    requests();
    XSync(m_display, False);
    const int error = trappedError;
    trappingDisplay = outer;
    trappedError = outerError;
    dispatchQueuedLater();
    return error;
}

} // namespace morphlane::x11
