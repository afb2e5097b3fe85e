#pragma once

namespace morphlane {

/// The two feedback patterns the interface asks for.
enum class HapticPattern {
    /// A selection moved to another item.
    alignment,
    /// A level (a group of tools) opened.
    levelChange,
};

/// Haptic feedback. Linux desktops have no haptic device; the performer keeps the call sites.
class Haptics {
public:
    virtual ~Haptics() = default;

    /// Performs `pattern` now; does nothing where no haptic device exists.
    virtual void perform(HapticPattern pattern) = 0;
};

} // namespace morphlane
