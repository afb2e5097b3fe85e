#pragma once

#include "platform/GlobalInput.h"
#include "platform/PointerPresses.h"

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <utility>

union _XEvent;

namespace morphlane::x11 {

class X11Connection;

/// Global input on X11: XInput 2.2 raw key and button events of the master devices, selected on the root
/// window (nothing is grabbed; they arrive also while another client grabs the keyboard), with the held
/// modifiers tracked here (raw events carry no modifier state and may repeat a release) and checked against
/// the server's key map at every focus, grab or active-window change and before a tap fires; the hot key is a
/// passive key grab on the root window in every Caps Lock and Num Lock variant. Presses of the mouse buttons are told
/// to a second watcher over the same raw events.
class X11GlobalInput final : public GlobalInput, public PointerPresses {
public:
    explicit X11GlobalInput(X11Connection& connection);

    bool startMonitor(std::function<void(const InputEvent&)> handler) override;
    void stopMonitor() override;
    bool registerHotKey(std::uint64_t modifiers, std::uint16_t keyCode, std::function<void()> pressed) override;
    void unregisterHotKey() override;
    bool hotKeyRegistered() const override { return m_grabbedKey != 0; }
    /// Reads the server's key map (`XQueryKeymap`).
    bool confirmNothingHeld() override;
    /// Whether the hot key's key is down now: its passive grab then holds the keyboard, and keys sent to
    /// other clients come to this one until the key is released or `endHotKeyGrab` is called.
    bool hotKeyHeld() const { return m_hotKeyDown; }
    /// Ends the keyboard grab a press of the hot key started.
    void endHotKeyGrab();

    bool watch(std::function<void()> pressed) override;
    void stop() override;

    /// The server's key map (`XQueryKeymap`'s bits) as last read for the held keys, while no raw key event has come
    /// since: the keys are then still down or up as it says, and it need not be asked again (a tap has just read
    /// it). Nothing when a key event came since or raw key events are not selected.
    std::optional<std::array<char, 32>> knownKeymap() const;

    /// Whether the server speaks XInput 2.
    bool hasXInput2() const { return m_xiOpcode >= 0; }

private:
    // Selects the raw events the monitor and the press watcher need on the root window; false when refused.
    bool selectRawEvents(bool keys, bool buttons);
    void handle(_XEvent& event);
    void handleRaw(int type, int detail, unsigned long serverTime);
    std::chrono::steady_clock::time_point steadyTime(unsigned long serverTime);
    std::uint64_t heldModifiers() const;
    // The modifier keys (lock keys left out) the server's key map has down now.
    std::set<int> modifierKeysDown();
    // Drops held keys the server has released (their release may have gone to a grab we never saw).
    void forgetReleasedKeys();
    // Adds modifier keys the server has down that no press event told us of.
    void addUnseenHeldKeys();
    unsigned numLockMask() const;

    X11Connection& m_connection;
    int m_xiOpcode = -1;
    /// The raw events selected now (keys, buttons); a selection that changes nothing is not sent again.
    std::optional<std::pair<bool, bool>> m_selected;
    unsigned long m_activeAtom = 0;
    std::function<void(const InputEvent&)> m_handler;
    std::function<void()> m_pressWatcher;
    /// Held modifier keys: key code → stored modifier bit.
    std::map<int, std::uint64_t> m_heldModifiers;
    /// Steady-clock time of server time 0, learnt from the first event; server times are milliseconds.
    std::optional<std::chrono::steady_clock::time_point> m_serverEpoch;
    unsigned long m_lastServerTime = 0;
    /// The key map as last read, and whether no raw key event came since.
    std::array<char, 32> m_keymap{};
    bool m_keymapCurrent = false;

    unsigned m_grabbedKey = 0;
    unsigned m_grabbedModifiers = 0;
    unsigned m_grabbedNumLock = 0;
    bool m_hotKeyDown = false;
    std::function<void()> m_hotKeyPressed;
};

} // namespace morphlane::x11
