#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;
union _XEvent;
class QSocketNotifier;

namespace morphlane::x11 {

/// A private Xlib connection to the display Qt shows its windows on, read on the GUI thread: a socket
/// notifier dispatches every event to the registered handlers. X errors on this connection never end the
/// process; they are logged, or collected by `trapErrors`.
class X11Connection final : public QObject {
public:
    /// Opens the connection; null when the display cannot be reached.
    static std::unique_ptr<X11Connection> open();
    /// Only opens the display (null when unreachable); may run on any thread, for example where reaching the server
    /// takes its start (XWayland started on demand). `adopt` then makes the connection on the GUI thread.
    static _XDisplay* connectDisplay();
    static std::unique_ptr<X11Connection> adopt(_XDisplay* display);
    ~X11Connection() override;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return m_display; }
    /// The root window of the default screen.
    unsigned long root() const { return m_root; }
    /// The atom of `name` (created when missing).
    unsigned long atom(const char* name);

    /// One window property as read.
    struct Property {
        unsigned long type = 0;
        int format = 0;
        /// Its bytes (32-bit items as Xlib hands them: one long each).
        QByteArray data;
        /// Whether more was left than one read takes (16 MiB).
        bool truncated = false;
    };
    /// Reads a property of `window` and deletes it; nothing when it cannot be read.
    std::optional<Property> takeProperty(unsigned long window, unsigned long property);

    /// Adds `mask` to the events this connection selects on the root window, or takes it away. The mask is kept
    /// here (learnt once when the connection opens), so changing it never waits for the server.
    void selectRootInput(long mask, bool select = true);

    /// Adds a handler that sees every event read from the connection.
    void addEventHandler(std::function<void(_XEvent&)> handler);
    /// Reads and dispatches every event the server has sent so far.
    void dispatchPending();
    /// Runs `requests`, waits until the server has handled them and gives the first X error code they caused
    /// (0 when none).
    int trapErrors(const std::function<void()>& requests);
    /// To be called after requests that wait for a reply: events Xlib read meanwhile are dispatched on the
    /// next turn of the event loop (the socket will not signal them again).
    void dispatchQueuedLater();

private:
    explicit X11Connection(_XDisplay* display);

    _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    /// The events selected on the root window by this connection.
    long m_rootMask = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::function<void(_XEvent&)>> m_handlers;
    bool m_dispatching = false;
};

} // namespace morphlane::x11
