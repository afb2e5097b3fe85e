#pragma once

#include "app/AppRoutes.h"

#include <QColor>
#include <QEvent>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace morphlane {

class MenuBarMenu;

/// The application's place in the tray: the icon, and the panel a click on it opens. The panel's rows go
/// through the application's window handlers (`routes`, which must outlive this object), the updater, the
/// feedback page and the application's quit. Main thread.
class MenuBarExtra final : public QObject {
    Q_OBJECT

public:
    explicit MenuBarExtra(const AppRoutes& routes, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    /// Whether the desktop has a tray to show the icon in.
    static bool isAvailable();

    /// Shows the icon.
    void show();
    /// Opens the panel next to the icon (next to the pointer when the tray does not tell where the icon is).
    void openPanel();

    MenuBarMenu* menu() const { return m_menu; }
    /// The icon's own menu, in a Wayland session (every row of the panel); null elsewhere.
    QMenu* iconMenu() const;
    /// The icon as the tray shows it now.
    QIcon icon() const;
    /// Where the tray shows the icon (global coordinates); nothing when the tray does not say.
    std::optional<QRect> iconGeometry() const;

protected:
    /// Repaints the icon when the desktop's palette changes (the icon takes the panel's text colour).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Draws the icon in the tray's colours as they are now where the icon is.
    void updateIcon();
    /// Draws the icon in the tray's colours now, and again once the tray has had the time to paint its panel.
    void lookAtTheTray();
    /// The icon's window was exposed, moved or resized: looks at the tray where it docked or moved.
    void iconWindowEvent(QWindow* window, QEvent::Type type);

    const AppRoutes& m_routes;
    QSystemTrayIcon* m_tray;
    MenuBarMenu* m_menu;
    std::unique_ptr<QMenu> m_iconMenu;
    // A click on the icon while its button is down: the panel opens at the release.
    bool m_openOnRelease = false;
    // The icon's colour, where it was when the tray's colours were last looked at, and the later looks.
    QColor m_tint;
    QRect m_lookedAt;
    QTimer m_lookSoon;
    QTimer m_lookLater;
    // The window the tray docked the icon in, and whether it is mapped there.
    QPointer<QWindow> m_iconWindow;
    bool m_iconWindowExposed = false;
};

} // namespace morphlane
