#pragma once

namespace morphlane::PrivacyPanes {

/// The "Allow" button of the keyboard-access message. This desktop has no permission prompt (keyboard access is
/// there when the X server offers XInput 2 and XTest), so this only opens the desktop's accessibility settings,
/// where the desktop has a settings app. Best effort: a failure to start it is not reported.
void requestKeyboardAccess();

/// The "Open Settings" button of the file-manager message: opens the desktop's privacy settings, where the
/// desktop has a settings app. Best effort.
void openAutomation();

/// Whether the desktop itself asks the user to let the selection be read (GNOME's remote-desktop dialog); the
/// file-manager message's button then asks it ("Allow", `askForSelectionAccess`) instead of opening settings.
bool desktopAsksForSelectionAccess();
/// Has the desktop ask the user now; returns at once.
void askForSelectionAccess();

} // namespace morphlane::PrivacyPanes
