#include "platform/Sounds.h"

#include <array>
#include <utility>

namespace morphlane {

namespace {

struct SoundName {
    SystemSound sound;
    std::string_view designed;
    std::string_view event;
};

// Designed sound names and the freedesktop sound-theme events that play in their place.
constexpr std::array<SoundName, 5> soundNames = {{
    {SystemSound::glass, "Glass", "complete"},
    {SystemSound::basso, "Basso", "dialog-error"},
    {SystemSound::pop, "Pop", "message-new-instant"},
    {SystemSound::tink, "Tink", "bell"},
    {SystemSound::hero, "Hero", "service-login"},
}};

} // namespace

std::string_view soundEventName(SystemSound sound)
{
    for (const auto& entry : soundNames)
        if (entry.sound == sound)
            return entry.event;
    return {};
}

bool soundFromName(std::string_view name, SystemSound& sound)
{
    for (const auto& entry : soundNames)
        if (entry.designed == name) {
            sound = entry.sound;
            return true;
        }
    return false;
}

} // namespace morphlane
