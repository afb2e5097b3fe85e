#pragma once

#include "platform/TriggerShortcut.h"

#include <QObject>
#include <QString>

namespace morphlane {

/// How this desktop binds the trigger shortcut: what the settings window offers and tells the user. On X11 the
/// application watches the keys itself; in a Wayland session the desktop binds them (its GlobalShortcuts portal,
/// its own keyboard settings, or a line in the compositor's configuration). GUI thread only.
class TriggerBinding : public QObject {
    Q_OBJECT

public:
    enum class Mechanism {
        /// The application watches the keys itself: any shortcut, taps of modifiers alone included.
        application,
        /// The desktop's GlobalShortcuts portal binds a key shortcut (the desktop may ask the user to confirm).
        portal,
        /// A custom shortcut running `morphlane --trigger`, written into the desktop's own keyboard settings when
        /// the user asks.
        desktopKeybinding,
        /// A line the user adds to the compositor's configuration.
        compositorConfig,
        /// Nothing on this desktop can bind the trigger.
        none,
    };

    using QObject::QObject;

    /// The mechanism in use now; it may change once the desktop has answered a probe (`changed` follows).
    virtual Mechanism mechanism() const = 0;
    /// Whether a tap of modifiers alone can fire the trigger; false where the desktop needs a key.
    virtual bool modifierTapWorks() const = 0;
    /// Whether the trigger can fire through this mechanism now: the portal or the desktop's keyboard settings hold
    /// it, or a compositor configuration line can hold it (the compositor does not say whether it does); false
    /// where nothing binds it.
    virtual bool isReady() const = 0;
    /// The shortcut the desktop actually bound, in the desktop's own words ("Ctrl+Alt+Space"); empty while
    /// nothing is bound or where the desktop does not say.
    virtual QString boundShortcut() const = 0;
    /// The configuration line that binds `shortcut` (`compositorConfig` only; empty otherwise).
    virtual QString configLine(const TriggerShortcut& shortcut) const = 0;
    /// The user asks the desktop to bind `shortcut` (the portal's binding request, or writing the desktop's
    /// keyboard setting); returns at once, `changed` follows the answer. Nothing for the other mechanisms.
    virtual void bind(const TriggerShortcut& shortcut) = 0;
    /// The stored shortcut, at start and after each change: where the desktop binds it without being asked
    /// (the portal, for a shortcut with a key) it is bound now, or once the desktop has answered the probe.
    virtual void setShortcut(const TriggerShortcut& shortcut) = 0;

Q_SIGNALS:
    /// The mechanism or the bound shortcut changed.
    void changed();
    /// The desktop reports that the user used the bound shortcut.
    void activated();
};

} // namespace morphlane
