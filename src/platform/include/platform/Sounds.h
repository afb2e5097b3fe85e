#pragma once

#include <string_view>

namespace morphlane {

/// The named sounds the application plays.
enum class SystemSound {
    /// "Glass": a run succeeded.
    glass,
    /// "Basso": a run failed.
    basso,
    /// "Pop": results moved to the trash, a permission granted.
    pop,
    /// "Tink".
    tink,
    /// "Hero".
    hero,
};

/// The sound-theme event name played for `sound` ("complete", "dialog-error", "message-new-instant", "bell",
/// "service-login").
std::string_view soundEventName(SystemSound sound);

/// The sound for a designed name ("Glass", "Basso", "Pop", "Tink", "Hero"); false when the name is unknown.
bool soundFromName(std::string_view name, SystemSound& sound);

/// Plays short event sounds. GUI thread only.
class Sounds {
public:
    virtual ~Sounds() = default;

    /// Starts playing `sound` and returns at once; best effort, failures are not reported.
    virtual void play(SystemSound sound) = 0;
};

} // namespace morphlane
