#pragma once

#include <cstdint>
#include <optional>

namespace morphlane {

/// The trigger shortcut as the trigger needs it: stored modifier bits and, for a key shortcut, the stored key code.
struct TriggerShortcut {
    std::uint64_t modifiers = 0;
    std::optional<std::uint16_t> keyCode;
};

} // namespace morphlane
