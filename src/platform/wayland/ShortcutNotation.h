#pragma once

#include "platform/TriggerShortcut.h"

#include <QString>

namespace morphlane::wayland {

/// The trigger shortcut written the way each desktop mechanism reads it, and the desktops' own notations read
/// back into the words the user reads. Key names are xkbcommon's key symbol names. Pure; no display needed.
namespace ShortcutNotation {

/// The shortcut as the GlobalShortcuts portal's `preferred_trigger` (the freedesktop shortcuts notation:
/// "CTRL+SHIFT+space"); empty for modifiers alone, which the notation cannot express.
QString portalTrigger(const TriggerShortcut& shortcut);

/// The shortcut as a GNOME accelerator ("<Shift><Control>space"); empty for modifiers alone.
QString gnomeAccelerator(const TriggerShortcut& shortcut);

/// A GNOME accelerator in the user's words ("Shift+Ctrl+Space"); empty when it is empty or cannot be read.
QString textOfGnomeAccelerator(const QString& accelerator);

/// The sway configuration line that runs `command` on the shortcut. Modifiers alone become a release binding
/// of one of them (Ctrl, else Alt, else Super, else Shift) with the others held, so a tap of the modifiers
/// fires it: Shift+Ctrl gives "bindsym --release Shift+Control_L exec COMMAND". Empty for no modifiers at all.
QString swayBinding(const TriggerShortcut& shortcut, const QString& command);

} // namespace ShortcutNotation

} // namespace morphlane::wayland
