#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace morphlane {

/// One global input event as the shortcut trigger sees it.
struct InputEvent {
    enum class Type {
        /// The set of held modifier keys changed; `modifiers` holds the new set.
        modifiersChanged,
        /// An ordinary (non-modifier) key went down.
        keyDown,
        /// The left or the right mouse button went down.
        mouseDown,
    };
    Type type = Type::modifiersChanged;
    /// The held modifiers as stored shortcut bits (shift 0x20000, control 0x40000, option 0x80000,
    /// command 0x100000); only meaningful for `modifiersChanged`.
    std::uint64_t modifiers = 0;
    /// When it happened (steady clock); the epoch when unknown, and then the time it is handled counts.
    std::chrono::steady_clock::time_point time{};
};

/// Watches keys and mouse buttons system-wide and registers the one global hot key.
/// Every call and every callback happens on the GUI thread.
class GlobalInput {
public:
    virtual ~GlobalInput() = default;

    /// Starts (or restarts) delivering every global key press, click and modifier change to `handler`;
    /// nothing is swallowed. False when the desktop refuses to deliver them (the handler is then not kept).
    virtual bool startMonitor(std::function<void(const InputEvent&)> handler) = 0;
    /// Stops delivering events; safe when not started.
    virtual void stopMonitor() = 0;
    /// Registers `keyCode` (a stored key code) with `modifiers` (stored bits) as the global hot key and calls
    /// `pressed` at each press; replaces an earlier one. False when refused (then nothing is registered).
    virtual bool registerHotKey(std::uint64_t modifiers, std::uint16_t keyCode, std::function<void()> pressed) = 0;
    /// Removes the hot key; safe when none is registered.
    virtual void unregisterHotKey() = 0;
    /// Whether a hot key is registered now.
    virtual bool hotKeyRegistered() const = 0;
    /// Whether the desktop itself says no modifier key is down now, asked when the events say a tap is complete
    /// and before it fires (a press it never delivered would otherwise pass for released). Keys found down count
    /// as held from here on. True where there is nothing to ask.
    virtual bool confirmNothingHeld() { return true; }
};

} // namespace morphlane
