#pragma once

namespace morphlane {

class LoginItem;

namespace LoginSwitch {

/// Asks `item` to open the application at login (`on`) or not, then answers what the item's status is now: the
/// switch shows that, not what was asked. A failure writes one line, "Morphlane login item: " and the reason,
/// to the log (a warning: standard error, or the journal) and is not shown otherwise. GUI thread.
bool flip(LoginItem& item, bool on);

/// Whether the item opens the application at login now.
bool isOn(const LoginItem& item);

} // namespace LoginSwitch
} // namespace morphlane
