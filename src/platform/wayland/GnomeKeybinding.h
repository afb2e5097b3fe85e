#pragma once

#include "platform/TriggerShortcut.h"

#include <QString>

namespace morphlane::wayland {

/// The trigger as a custom keyboard shortcut in GNOME's own settings (Settings › Keyboard › Custom Shortcuts,
/// stored under org.gnome.settings-daemon.plugins.media-keys): GNOME runs the command when the keys are pressed.
/// Ours is the entry named "Morphlane" whose command ends in "--trigger"; writing it again rewrites that entry,
/// never another. Writes go through GSettings (dconf applies them asynchronously). GUI thread only.
class GnomeKeybinding final {
public:
    /// The entry's name in GNOME's list.
    static QString entryName();

    /// Whether GNOME's custom keyboard shortcuts are installed here (the media-keys settings schema).
    static bool available();

    /// Writes our entry: `command` on `shortcut`, adding it to GNOME's list when it is not there. False when the
    /// settings are not installed or the shortcut has no key (GNOME binds no tap of modifiers alone).
    static bool write(const TriggerShortcut& shortcut, const QString& command);

    /// The accelerator of our entry ("<Shift><Control>space"); empty when there is none.
    static QString boundAccelerator();
};

} // namespace morphlane::wayland
