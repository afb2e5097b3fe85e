#pragma once

#include "app/AppRoutes.h"
#include "app/ContentView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace morphlane {

/// The drop window, the application's one ordinary window: created on the first `show()` and kept for the life
/// of the process; closing it only hides it. GUI thread only.
class MainWindowController final {
public:
    /// The one controller, created on first use.
    static MainWindowController& shared();

    MainWindowController() = default;
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;
    ~MainWindowController();

    /// Creates the window on the first call; on every call shows it, raises it and makes it the active window.
    void show();

    /// Where the window's files go (the quick panel); also for a window that exists already.
    void setFilesHandler(std::function<void(const AppRoutes::Files&)> handler);

    /// The window; none until it is first shown.
    QWidget* window() const { return m_window; }
    ContentView* content() const { return m_content; }

private:
    QPointer<QWidget> m_window;
    QPointer<ContentView> m_content;
    std::function<void(const AppRoutes::Files&)> m_filesHandler;
};

} // namespace morphlane
