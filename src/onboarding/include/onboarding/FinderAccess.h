#pragma once

namespace morphlane::FinderAccess {

/// Whether the application may read the file manager's selection.
enum class State { granted, notDetermined, denied };

/// The session's answer: granted on X11 with the XTest extension (the copy shortcut can be sent to the file
/// manager), denied otherwise. Linux shows no prompt, so `ask` changes nothing. GUI thread (reads the platform).
State check(bool ask);

} // namespace morphlane::FinderAccess
