#pragma once

namespace morphlane::FinderAccess {

/// Whether the application may read the file manager's selection.
enum class State { granted, notDetermined, denied };

/// The session's answer: granted where the selection can be read (X11 with the XTest extension; in a Wayland
/// session the accessibility bus, or the copy shortcut through the compositor), denied otherwise. Linux shows no
/// prompt, so `ask` changes nothing. GUI thread (reads the platform).
State check(bool ask);

} // namespace morphlane::FinderAccess
