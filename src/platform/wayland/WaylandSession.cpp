#include "platform/Session.h"

#include <cstdlib>
#include <cstring>

namespace morphlane::Session {

bool isWayland(const char* waylandDisplay, const char* sessionType)
{
    if (waylandDisplay && *waylandDisplay)
        return true;
    return sessionType && std::strcmp(sessionType, "wayland") == 0;
}

bool isWayland()
{
    return isWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

const char* qtPlatform(const char* waylandDisplay, const char* sessionType, const char* chosen)
{
    if (chosen && *chosen)
        return nullptr;
    return isWayland(waylandDisplay, sessionType) ? "wayland" : nullptr;
}

void chooseWindowSystem()
{
    if (const char* platform =
            qtPlatform(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"), std::getenv("QT_QPA_PLATFORM")))
        ::setenv("QT_QPA_PLATFORM", platform, 1);
}

} // namespace morphlane::Session
