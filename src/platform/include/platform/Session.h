#pragma once

namespace morphlane::Session {

/// Whether these environment values describe a Wayland session: `WAYLAND_DISPLAY` names a display, or
/// `XDG_SESSION_TYPE` is "wayland". Null stands for an unset variable. Pure.
bool isWayland(const char* waylandDisplay, const char* sessionType);

/// Whether this process runs in a Wayland session (its own environment).
bool isWayland();

/// The Qt platform to ask for: "wayland" in a Wayland session unless `chosen` (QT_QPA_PLATFORM) already names
/// one; null to leave Qt's choice alone. Pure.
const char* qtPlatform(const char* waylandDisplay, const char* sessionType, const char* chosen);

/// To be called before the QGuiApplication is made: in a Wayland session the windows run natively on Wayland
/// (QT_QPA_PLATFORM is set to "wayland" unless the user set it). XWayland is never chosen to make global input
/// look available: an X11 connection inside a Wayland session sees only the other XWayland clients.
void chooseWindowSystem();

} // namespace morphlane::Session
