#pragma once

#include "platform/GlobalInput.h"
#include "platform/Keyboard.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace morphlane {

/// Recognises a tap of a modifier-only shortcut: exactly its modifiers pressed together, then all released
/// within 0.6 s, with no other key, click or foreign modifier in between.
class TapDetector final {
public:
    using Clock = std::chrono::steady_clock;
    /// From the press of the full modifier set to the release of the last modifier.
    static constexpr std::chrono::milliseconds tapWindow{600};
    /// The modifier bits compared: shift, control, option, command.
    static constexpr std::uint64_t modifierMask = Keyboard::modifierMask;

    /// Feeds one event seen at `now`. `shortcutModifiers` are the stored shortcut's modifiers; a shortcut
    /// with a key (`keyShortcut`) or a paused trigger never arms. True when the event completes a tap.
    bool handle(const InputEvent& event, std::uint64_t shortcutModifiers, bool keyShortcut, bool paused,
                Clock::time_point now);

    /// Whether the shortcut's modifiers were pressed and the arm has not been cleared since.
    bool armed() const { return m_armedAt.has_value(); }

private:
    std::optional<Clock::time_point> m_armedAt;
};

} // namespace morphlane
