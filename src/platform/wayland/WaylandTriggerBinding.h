#pragma once

#include "platform/TriggerBinding.h"
#include "wayland/WaylandDesktop.h"

#include <QDBusConnection>

namespace morphlane::wayland {

class PortalGlobalShortcuts;

/// How a Wayland desktop binds the trigger, best first: the GlobalShortcuts portal where the desktop offers it
/// (KDE Plasma, GNOME 48 and later); on GNOME without it, a custom shortcut in GNOME's keyboard settings,
/// written when the user asks; on wlroots compositors, the line for the compositor's configuration (a release
/// binding keeps the tap of modifiers alone). The portal is asked at construction; until it answers, KDE counts
/// as portal and GNOME as its keyboard settings. GUI thread only.
class WaylandTriggerBinding final : public TriggerBinding {
    Q_OBJECT

public:
    /// A binding for `desktop`, running `command` (`triggerCommand()`) where the desktop runs a command, and
    /// asking the portal on `bus`.
    WaylandTriggerBinding(WaylandDesktop desktop, QString command, QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);
    ~WaylandTriggerBinding() override;

    Mechanism mechanism() const override;
    bool modifierTapWorks() const override;
    bool isReady() const override;
    QString boundShortcut() const override;
    QString configLine(const TriggerShortcut& shortcut) const override;
    void bind(const TriggerShortcut& shortcut) override;
    void setShortcut(const TriggerShortcut& shortcut) override;

    PortalGlobalShortcuts& portal() { return *m_portal; }

private:
    WaylandDesktop m_desktop;
    QString m_command;
    PortalGlobalShortcuts* m_portal;
    bool m_gnomeSettings = false;
};

} // namespace morphlane::wayland
