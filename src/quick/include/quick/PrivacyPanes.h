#pragma once

namespace morphlane::PrivacyPanes {

/// The "Allow" button of the keyboard-access message. This desktop has no permission prompt (keyboard access is
/// there when the X server offers XInput 2 and XTest), so this only opens the desktop's accessibility settings,
/// where the desktop has a settings app. Best effort: a failure to start it is not reported.
void requestKeyboardAccess();

/// The "Open Settings" button of the file-manager message: opens the desktop's privacy settings, where the
/// desktop has a settings app. Best effort.
void openAutomation();

} // namespace morphlane::PrivacyPanes
