#include "wayland/WaylandTriggerBinding.h"

#include "wayland/GnomeKeybinding.h"
#include "wayland/PortalGlobalShortcuts.h"
#include "wayland/ShortcutNotation.h"

namespace morphlane::wayland {

WaylandTriggerBinding::WaylandTriggerBinding(WaylandDesktop desktop, QString command, QDBusConnection bus,
                                             QObject* parent)
    : TriggerBinding(parent)
    , m_desktop(desktop)
    , m_command(std::move(command))
    , m_portal(new PortalGlobalShortcuts(std::move(bus), this))
    , m_gnomeSettings(desktop == WaylandDesktop::gnome && GnomeKeybinding::available())
{
    connect(m_portal, &PortalGlobalShortcuts::stateChanged, this, &TriggerBinding::changed);
    connect(m_portal, &PortalGlobalShortcuts::activated, this, &TriggerBinding::activated);
    // wlroots compositors bind keys in their own configuration, which keeps the tap; no portal is asked there.
    if (m_desktop != WaylandDesktop::wlroots)
        m_portal->probe();
}

WaylandTriggerBinding::~WaylandTriggerBinding() = default;

TriggerBinding::Mechanism WaylandTriggerBinding::mechanism() const
{
    if (m_desktop == WaylandDesktop::wlroots)
        return Mechanism::compositorConfig;
    switch (m_portal->state()) {
    case PortalGlobalShortcuts::State::probing:
        if (m_desktop == WaylandDesktop::kde)
            return Mechanism::portal;
        return m_gnomeSettings ? Mechanism::desktopKeybinding : Mechanism::none;
    case PortalGlobalShortcuts::State::unavailable:
        return m_gnomeSettings ? Mechanism::desktopKeybinding : Mechanism::none;
    default: return Mechanism::portal;
    }
}

bool WaylandTriggerBinding::modifierTapWorks() const
{
    return mechanism() == Mechanism::compositorConfig;
}

bool WaylandTriggerBinding::isReady() const
{
    switch (mechanism()) {
    case Mechanism::compositorConfig: return true;
    case Mechanism::portal: return m_portal->state() == PortalGlobalShortcuts::State::bound;
    case Mechanism::desktopKeybinding: return !GnomeKeybinding::boundAccelerator().isEmpty();
    default: return false;
    }
}

QString WaylandTriggerBinding::boundShortcut() const
{
    switch (mechanism()) {
    case Mechanism::portal:
        return m_portal->state() == PortalGlobalShortcuts::State::bound ? m_portal->triggerDescription() : QString();
    case Mechanism::desktopKeybinding:
        return ShortcutNotation::textOfGnomeAccelerator(GnomeKeybinding::boundAccelerator());
    default: return {};
    }
}

QString WaylandTriggerBinding::configLine(const TriggerShortcut& shortcut) const
{
    if (mechanism() != Mechanism::compositorConfig)
        return {};
    return ShortcutNotation::swayBinding(shortcut, m_command);
}

void WaylandTriggerBinding::bind(const TriggerShortcut& shortcut)
{
    switch (mechanism()) {
    case Mechanism::portal:
        // The portal's notation has no tap of modifiers alone: such a shortcut is not offered to it.
        if (shortcut.keyCode)
            m_portal->bind(ShortcutNotation::portalTrigger(shortcut));
        break;
    case Mechanism::desktopKeybinding:
        if (GnomeKeybinding::write(shortcut, m_command))
            Q_EMIT changed();
        break;
    default: break;
    }
}

void WaylandTriggerBinding::setShortcut(const TriggerShortcut& shortcut)
{
    // The portal keeps the wish until its probe has answered; without a portal nothing comes of it.
    if (m_desktop != WaylandDesktop::wlroots && shortcut.keyCode)
        m_portal->bind(ShortcutNotation::portalTrigger(shortcut));
}

} // namespace morphlane::wayland
