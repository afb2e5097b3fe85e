#pragma once

// What another X client sees of the quick panel: the windows a process maps past the window manager, the active
// window, the pointer. Xlib stays inside PanelProbe.cpp (its macros clash with GoogleTest's names).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace morphlane::test {

/// One top-level window as the server describes it.
struct ProbedWindow {
    unsigned long id = 0;
    /// In root coordinates.
    QRect geometry;
    bool overrideRedirect = false;
    /// 32 for an ARGB window.
    int depth = 0;
    /// Whether the window is cut to a shape (X shape extension, bounding shape).
    bool shaped = false;
};

/// A connection of its own to the test's display.
class PanelProbe final {
public:
    PanelProbe();
    ~PanelProbe();
    PanelProbe(const PanelProbe&) = delete;
    PanelProbe& operator=(const PanelProbe&) = delete;

    /// The viewable top-level windows of process `pid` that bypass the window manager.
    std::vector<ProbedWindow> panels(long long pid);
    /// The viewable windows of process `pid` at any depth of the window tree (also those reparented into
    /// another client's window, such as a tray icon), in root coordinates.
    std::vector<ProbedWindow> windowsOf(long long pid);
    /// Whether a window that holds `id` (one of its ancestors) belongs to process `pid`.
    bool isInsideWindowOf(unsigned long id, long long pid);
    /// The owner of the screen's system tray selection (_NET_SYSTEM_TRAY_S0); 0 when no tray runs.
    unsigned long trayOwner();
    /// The window named by the root's _NET_ACTIVE_WINDOW (0 when none).
    unsigned long activeWindow();
    /// The first part of the window's WM_CLASS ("Thunar", "morphlane"); empty when it has none.
    QString windowClass(unsigned long id);
    /// Where window `id` lies, in root coordinates.
    QRect geometry(unsigned long id);
    /// The pointer in root coordinates.
    QPoint pointer();

    /// What the screen shows in `area` (root coordinates), read from the server with XGetImage; a null image
    /// when the server refuses or its pixels are not 24-bit RGB.
    QImage screenImage(const QRect& area);

    /// The window's title (_NET_WM_NAME); empty when it has none.
    QString windowTitle(unsigned long id);

    /// The Xlib display, for the benchmark's own requests.
    void* display() const { return m_display; }

private:
    void* m_display = nullptr;
};

} // namespace morphlane::test
