#include "x11/X11GlobalInput.h"

#include "platform/Keyboard.h"
#include "x11/X11Connection.h"
#include "x11/X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <memory>
#include <set>

namespace morphlane::x11 {

namespace {

constexpr int leftButton = 1;
constexpr int rightButton = 3;

bool isLockKey(KeySym keysym)
{
    return keysym == XK_Caps_Lock || keysym == XK_Num_Lock || keysym == XK_Scroll_Lock || keysym == XK_Shift_Lock;
}

} // namespace

X11GlobalInput::X11GlobalInput(X11Connection& connection)
    : m_connection(connection)
{
    Display* display = m_connection.display();
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)) {
        // From version 2.1 on, raw events reach every client that selected them, also while another client
        // (the window manager on Alt+F4 or Alt+Tab) grabs the keyboard; a client that announces 2.0 misses them.
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) == Success && major >= 2)
            m_xiOpcode = opcode;
    }
    m_activeAtom = m_connection.atom("_NET_ACTIVE_WINDOW");
    // Focus changes reach the root window, keyboard grabs and their ends included (mode NotifyGrab and
    // NotifyUngrab); with the changes of the active window they tell when the held keys must be checked.
    m_connection.selectRootInput(FocusChangeMask | PropertyChangeMask);
    // Held keys repeat as presses without releases in between, so one press of the hot key is one action.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    m_connection.addEventHandler([this](XEvent& event) { handle(event); });
}

bool X11GlobalInput::selectRawEvents(bool keys, bool buttons)
{
    // Watching the pointer while the trigger's monitor runs selects nothing new: no request, no round trip.
    if (m_selected == std::pair(keys, buttons))
        return true;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (keys) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    if (buttons)
        XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    const bool selected =
        m_connection.trapErrors([&] { XISelectEvents(m_connection.display(), m_connection.root(), &mask, 1); }) == 0;
    if (selected)
        m_selected = std::pair(keys, buttons);
    else
        m_selected.reset();
    if (!keys || !selected)
        m_keymapCurrent = false;
    return selected;
}

bool X11GlobalInput::startMonitor(std::function<void(const InputEvent&)> handler)
{
    if (m_xiOpcode < 0 || !selectRawEvents(true, true))
        return false;
    m_heldModifiers.clear();
    m_handler = std::move(handler);
    return true;
}

void X11GlobalInput::stopMonitor()
{
    if (!m_handler || m_xiOpcode < 0)
        return;
    selectRawEvents(false, bool(m_pressWatcher));
    m_handler = nullptr;
    m_heldModifiers.clear();
}

bool X11GlobalInput::watch(std::function<void()> pressed)
{
    if (m_xiOpcode < 0 || !selectRawEvents(bool(m_handler), true))
        return false;
    m_pressWatcher = std::move(pressed);
    return true;
}

void X11GlobalInput::stop()
{
    if (!m_pressWatcher || m_xiOpcode < 0)
        return;
    m_pressWatcher = nullptr;
    selectRawEvents(bool(m_handler), bool(m_handler));
}

void X11GlobalInput::handle(XEvent& event)
{
    if (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode) {
        Display* display = m_connection.display();
        if (!XGetEventData(display, &event.xcookie))
            return;
        std::unique_ptr<XGenericEventCookie, void (*)(XGenericEventCookie*)> cookie(
            &event.xcookie, [](XGenericEventCookie* c) { XFreeEventData(c->display, c); });
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        handleRaw(cookie->evtype, raw->detail, raw->time);
        return;
    }
    if (event.type == FocusIn || event.type == FocusOut ||
        (event.type == PropertyNotify && event.xproperty.window == m_connection.root() &&
         event.xproperty.atom == m_activeAtom)) {
        forgetReleasedKeys();
        return;
    }
    if (event.type == KeyPress && m_grabbedKey != 0 && event.xkey.keycode == m_grabbedKey &&
        withoutLocks(event.xkey.state, m_grabbedNumLock) == m_grabbedModifiers) {
        if (!m_hotKeyDown && m_hotKeyPressed) {
            m_hotKeyDown = true;
            m_hotKeyPressed();
        }
        return;
    }
    if (event.type == KeyRelease && event.xkey.keycode == m_grabbedKey)
        m_hotKeyDown = false;
}

std::chrono::steady_clock::time_point X11GlobalInput::steadyTime(unsigned long serverTime)
{
    const auto now = std::chrono::steady_clock::now();
    const auto sinceServerStart = std::chrono::milliseconds(serverTime);
    // Learn the offset once, and again when the 32-bit server clock wraps or an event would lie in the future.
    if (!m_serverEpoch || serverTime < m_lastServerTime || *m_serverEpoch + sinceServerStart > now)
        m_serverEpoch = now - sinceServerStart;
    m_lastServerTime = serverTime;
    return *m_serverEpoch + sinceServerStart;
}

void X11GlobalInput::handleRaw(int type, int detail, unsigned long serverTime)
{
    if (type == XI_RawButtonPress && m_pressWatcher && detail >= leftButton && detail <= rightButton) {
        // The watcher may stop itself or replace the monitor.
        const auto watcher = m_pressWatcher;
        watcher();
    }
    if (!m_handler)
        return;
    if (type == XI_RawKeyPress || type == XI_RawKeyRelease)
        m_keymapCurrent = false;
    const auto time = steadyTime(serverTime);
    if (type == XI_RawButtonPress) {
        if (detail == leftButton || detail == rightButton)
            m_handler(InputEvent{InputEvent::Type::mouseDown, heldModifiers(), time});
        return;
    }
    const KeySym keysym = XkbKeycodeToKeysym(m_connection.display(), static_cast<KeyCode>(detail), 0, 0);
    if (isLockKey(keysym))
        return;
    const std::uint64_t bit = Keyboard::modifierFromKeysym(static_cast<std::uint32_t>(keysym));
    const std::uint64_t before = heldModifiers();
    if (type == XI_RawKeyPress) {
        if (bit == 0) {
            m_handler(InputEvent{InputEvent::Type::keyDown, before, time});
            return;
        }
        m_heldModifiers[detail] = bit;
    } else if (type == XI_RawKeyRelease) {
        // A release of a key not held (a repeated release) changes nothing. Whether the last release may
        // complete a tap is asked of the server by the trigger (`confirmNothingHeld`), only when it would.
        m_heldModifiers.erase(detail);
    } else {
        return;
    }
    const std::uint64_t after = heldModifiers();
    if (after != before)
        m_handler(InputEvent{InputEvent::Type::modifiersChanged, after, time});
}

std::set<int> X11GlobalInput::modifierKeysDown()
{
    Display* display = m_connection.display();
    char* keys = m_keymap.data();
    XQueryKeymap(display, keys);
    // Current until the next key event is handled (also one the server sent before its answer: that only asks
    // the map again). Without raw key events nothing would tell of a change.
    m_keymapCurrent = m_selected && m_selected->first;
    m_connection.dispatchQueuedLater();
    std::set<int> down;
    for (int code = 8; code < 256; ++code) {
        if ((keys[code / 8] & (1 << (code % 8))) == 0)
            continue;
        const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        if (!isLockKey(keysym) && Keyboard::modifierFromKeysym(static_cast<std::uint32_t>(keysym)) != 0)
            down.insert(code);
    }
    return down;
}

std::optional<std::array<char, 32>> X11GlobalInput::knownKeymap() const
{
    if (!m_keymapCurrent)
        return std::nullopt;
    return m_keymap;
}

void X11GlobalInput::forgetReleasedKeys()
{
    if (!m_handler || m_heldModifiers.empty())
        return;
    const std::uint64_t before = heldModifiers();
    const std::set<int> down = modifierKeysDown();
    // Only keys the server knows as released are dropped: a key pressed meanwhile is added by its own event.
    std::erase_if(m_heldModifiers, [&](const auto& held) { return down.count(held.first) == 0; });
    const std::uint64_t after = heldModifiers();
    if (after != before)
        m_handler(InputEvent{InputEvent::Type::modifiersChanged, after, std::chrono::steady_clock::now()});
}

bool X11GlobalInput::confirmNothingHeld()
{
    addUnseenHeldKeys();
    return m_heldModifiers.empty();
}

void X11GlobalInput::addUnseenHeldKeys()
{
    Display* display = m_connection.display();
    for (int code : modifierKeysDown()) {
        const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        m_heldModifiers[code] = Keyboard::modifierFromKeysym(static_cast<std::uint32_t>(keysym));
    }
}

std::uint64_t X11GlobalInput::heldModifiers() const
{
    std::uint64_t flags = 0;
    for (const auto& [key, bit] : m_heldModifiers)
        flags |= bit;
    return flags;
}

unsigned X11GlobalInput::numLockMask() const
{
    Display* display = m_connection.display();
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (numLock == 0)
        return 0;
    std::unique_ptr<XModifierKeymap, int (*)(XModifierKeymap*)> map(XGetModifierMapping(display), XFreeModifiermap);
    if (!map)
        return 0;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                return 1u << modifier;
    return 0;
}

bool X11GlobalInput::registerHotKey(std::uint64_t modifiers, std::uint16_t keyCode, std::function<void()> pressed)
{
    unregisterHotKey();
    const auto keysym = Keyboard::keysymFromKeyCode(keyCode);
    if (!keysym)
        return false;
    Display* display = m_connection.display();
    const KeyCode key = XKeysymToKeycode(display, *keysym);
    if (key == 0)
        return false;
    const unsigned state = Keyboard::x11StateFromModifiers(modifiers);
    const unsigned numLock = numLockMask();
    const auto variants = grabModifierVariants(state, numLock);
    const Window root = m_connection.root();
    // A combination another client holds already is refused with BadAccess; then nothing stays grabbed.
    const int error = m_connection.trapErrors([&] {
        for (unsigned variant : variants)
            XGrabKey(display, key, variant, root, False, GrabModeAsync, GrabModeAsync);
    });
    if (error != 0) {
        m_connection.trapErrors([&] {
            for (unsigned variant : variants)
                XUngrabKey(display, key, variant, root);
        });
        return false;
    }
    m_grabbedKey = key;
    m_grabbedModifiers = state;
    m_grabbedNumLock = numLock;
    m_hotKeyDown = false;
    m_hotKeyPressed = std::move(pressed);
    return true;
}

void X11GlobalInput::endHotKeyGrab()
{
    if (!m_hotKeyDown)
        return;
    XUngrabKeyboard(m_connection.display(), CurrentTime);
    XFlush(m_connection.display());
    m_hotKeyDown = false;
}

void X11GlobalInput::unregisterHotKey()
{
    if (m_grabbedKey == 0)
        return;
    Display* display = m_connection.display();
    const auto key = static_cast<KeyCode>(m_grabbedKey);
    m_connection.trapErrors([&] {
        for (unsigned variant : grabModifierVariants(m_grabbedModifiers, m_grabbedNumLock))
            XUngrabKey(display, key, variant, m_connection.root());
    });
    m_grabbedKey = 0;
    m_grabbedModifiers = 0;
    m_hotKeyDown = false;
    m_hotKeyPressed = nullptr;
}

} // namespace morphlane::x11
