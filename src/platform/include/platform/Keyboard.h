#pragma once

// The one keyboard table of the application. Shortcuts are stored with the designed modifier bits and key
// codes (the classic US-layout virtual key codes); this unit translates X11 key symbols, X11 modifier
// states and Qt keys and modifiers to and from them. Mapping of modifiers: command = Ctrl, control = Super,
// option = Alt, shift = Shift.

#include <cstdint>
#include <optional>
#include <string_view>

namespace morphlane::Keyboard {

/// The stored modifier bits.
inline constexpr std::uint64_t shiftFlag = 0x20000;
inline constexpr std::uint64_t controlFlag = 0x40000;  // Super on Linux
inline constexpr std::uint64_t optionFlag = 0x80000;   // Alt
inline constexpr std::uint64_t commandFlag = 0x100000; // Ctrl
/// The four bits above together.
inline constexpr std::uint64_t modifierMask = shiftFlag | controlFlag | optionFlag | commandFlag;

/// Stored key codes the application itself refers to.
inline constexpr std::uint16_t spaceKeyCode = 49;
inline constexpr std::uint16_t zKeyCode = 6;
inline constexpr std::uint16_t returnKeyCode = 36;
inline constexpr std::uint16_t keypadEnterKeyCode = 76;
inline constexpr std::uint16_t tabKeyCode = 48;
inline constexpr std::uint16_t escapeKeyCode = 53;
inline constexpr std::uint16_t leftArrowKeyCode = 123;
inline constexpr std::uint16_t rightArrowKeyCode = 124;

/// The stored key code of an X11 key symbol (both cases of a letter, a US-layout shifted symbol and the
/// unshifted one give the same code); nothing for a key the table does not know or a modifier key.
std::optional<std::uint16_t> keyCodeFromKeysym(std::uint32_t keysym);

/// The character an X11 key symbol types: Latin-1 symbols and the Unicode ones (0x1000100 and up); nothing for
/// other symbols (function keys, keypad, the older symbol sets of other scripts).
std::optional<char32_t> characterOfKeysym(std::uint32_t keysym);

/// The X11 key symbol to look up for a stored key code (the unshifted, lower-case symbol); nothing for an
/// unknown code.
std::optional<std::uint32_t> keysymFromKeyCode(std::uint16_t keyCode);

/// The stored key code of a Qt key (`Qt::Key` value); nothing for an unknown key or a modifier key.
/// Qt does not tell keypad digits from the main row here: they give the main row's codes.
std::optional<std::uint16_t> keyCodeFromQtKey(int qtKey);

/// The Qt key (`Qt::Key` value) of a stored key code; nothing for an unknown code.
std::optional<int> qtKeyFromKeyCode(std::uint16_t keyCode);

/// The stored modifier bits of a `Qt::KeyboardModifiers` value (other Qt modifiers are dropped).
std::uint64_t modifiersFromQt(unsigned qtModifiers);

/// The `Qt::KeyboardModifiers` value of stored modifier bits (bits outside `modifierMask` are dropped).
unsigned qtModifiersFromFlags(std::uint64_t modifiers);

/// The stored modifier bits of an X11 key/button state (ShiftMask, ControlMask, Mod1Mask = Alt,
/// Mod4Mask = Super); lock masks and other bits are dropped.
std::uint64_t modifiersFromX11State(unsigned state);

/// The X11 modifier state (ShiftMask, ControlMask, Mod1Mask, Mod4Mask) of stored modifier bits.
unsigned x11StateFromModifiers(std::uint64_t modifiers);

/// The stored modifier bit that an X11 modifier key symbol (Shift_L/R, Control_L/R, Alt_L/R, Meta_L/R,
/// Super_L/R) presses; 0 for any other key symbol.
std::uint64_t modifierFromKeysym(std::uint32_t keysym);

/// The name the user reads for one modifier bit: "Shift", "Super", "Alt" or "Ctrl"; empty for any other value.
std::string_view modifierName(std::uint64_t flag);

} // namespace morphlane::Keyboard
