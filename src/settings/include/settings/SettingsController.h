#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace morphlane {

class LoginItem;
class SettingsView;

/// The settings window: made on the first `show()` and kept for the life of the process. Closing it only hides
/// it; the next `show()` brings back the same window, where the user left it, with the recorder's state, raised
/// and activated. GUI thread only.
class SettingsController final {
public:
    /// The one controller, created on first use.
    static SettingsController& shared();

    SettingsController() = default;
    ~SettingsController();
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    /// What the footer's "Welcome guide" button does (opens the onboarding guide); set before the first `show()`.
    void setWelcomeHandler(std::function<void()> openWelcome) { m_openWelcome = std::move(openWelcome); }

    /// Builds the window on the first call (centred on the primary screen, the login item's status read now);
    /// on every call shows it, raises it and asks the window manager to activate it.
    void show();

    /// The window; none until it is first shown.
    QWidget* window() const { return m_window; }
    /// The window's content; none until the window is first shown.
    SettingsView* view() const { return m_window ? m_view : nullptr; }

private:
    QPointer<QWidget> m_window;
    SettingsView* m_view = nullptr; // belongs to the window
    std::unique_ptr<LoginItem> m_loginItem;
    std::function<void()> m_openWelcome;
};

} // namespace morphlane
