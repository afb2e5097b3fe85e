#pragma once

// What the window manager says about a client window: its state, its allowed actions and the stacking order (the
// active window and titles are PanelProbe's).
// Xlib stays inside WindowProbe.cpp (its macros clash with GoogleTest's names).

#include <QString>
#include <QStringList>

#include <vector>

namespace morphlane::test {

/// A connection of its own to the test's display.
class WindowProbe final {
public:
    WindowProbe();
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    /// The names of the atoms in the window's ATOM list property `name` (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS).
    QStringList atoms(unsigned long id, const char* name);
    /// The ICCCM state (WM_STATE): 1 normal, 3 iconic, 0 withdrawn or none.
    long wmState(unsigned long id);
    /// The window's _MOTIF_WM_HINTS (flags, functions, decorations, input mode, status); empty when unset.
    std::vector<unsigned long> motifHints(unsigned long id);
    /// Whether the window is mapped and all its ancestors are (it can be seen).
    bool viewable(unsigned long id);
    /// The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> stacking();
    /// Iconifies the window as a taskbar or the window menu would (a WM_CHANGE_STATE request).
    void minimise(unsigned long id);

private:
    void* m_display = nullptr;
};

} // namespace morphlane::test
