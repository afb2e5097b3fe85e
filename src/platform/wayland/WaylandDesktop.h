#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace morphlane::wayland {

/// Which desktop a Wayland session runs, as far as the desktop mechanisms differ: GNOME (Mutter), KDE Plasma
/// (KWin), a wlroots compositor (sway and the like), or another one.
enum class WaylandDesktop { gnome, kde, wlroots, other };

/// The desktop of the session described by `environment`: `XDG_CURRENT_DESKTOP` (a colon-separated list, any
/// case: "GNOME", "ubuntu:GNOME", "KDE", "sway", "Hyprland", "river", "wayfire", "labwc"), else sway's IPC
/// socket (`SWAYSOCK`). Pure.
WaylandDesktop waylandDesktopOf(const QProcessEnvironment& environment);

/// The command line that runs the trigger of this program: "morphlane --trigger" when `morphlane` on the
/// search path is this program, else this program's absolute path (quoted when it holds a blank).
QString triggerCommand();

} // namespace morphlane::wayland
