#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

namespace morphlane {

/// The trigger shortcut: modifier keys tapped alone, or modifier keys held with one ordinary key. Stored
/// with the designed modifier bits (shift 0x20000, control 0x40000, option 0x80000, command 0x100000; on
/// Linux Shift, Super, Alt and Ctrl) and the designed key codes (see Keyboard.h).
struct Shortcut {
    std::uint64_t modifiers = 0;
    /// Key code of the ordinary key; nothing for modifiers alone.
    std::optional<std::uint16_t> keyCode;
    /// Display label of that key, as made by `label`; nothing when there is no key.
    std::optional<QString> keyLabel;

    bool operator==(const Shortcut&) const = default;

    /// The keycaps to show: "Super", "Alt", "Shift", "Ctrl" for the set bits in that order, then the key's
    /// label. Bits other than the four add nothing.
    QStringList keys() const;

    /// The shortcut as a sentence shows it: the keycaps joined with "+" ("Shift+Ctrl", "Alt+Ctrl+Space").
    QString text() const;

    /// What is wrong with a recorded shortcut, as a message for the user; nothing when it is acceptable.
    std::optional<QString> problem() const;

    /// Compact JSON: {"modifiers":n} plus "keyCode" and "keyLabel" when present.
    QByteArray toJson() const;

    /// Decodes the JSON form. "modifiers" (a whole number ≥ 0) is required; "keyCode" (0 to 65535) and
    /// "keyLabel" (a string) are optional, null counting as absent; other members are ignored. Anything
    /// else, a member of the wrong type included, gives nothing.
    static std::optional<Shortcut> fromJson(const QByteArray& json);

    /// The label of a key: the fixed label of the named keys ("Space", "↩", "F1", …) by key code, else the
    /// key's character ignoring modifiers, upper-cased, when that is exactly one character that is neither
    /// white space nor a control character. Nothing otherwise (the recorder then ignores the key).
    static std::optional<QString> label(std::optional<std::uint16_t> keyCode,
                                        const QString& charactersIgnoringModifiers);

    /// The same for a key press delivered by Qt (the X11 key symbol when Qt has it, else the Qt key).
    static std::optional<QString> label(const QKeyEvent& event);

    /// The stored key code of a key press delivered by Qt; nothing for keys the keyboard table does not know.
    static std::optional<std::uint16_t> keyCodeOf(const QKeyEvent& event);

    /// The character a key press delivered by Qt types with Shift applied and Ctrl, Alt and Super ignored
    /// (letters in upper case, keypad digits included); empty for keys that type none.
    static QString charactersIgnoringModifiers(const QKeyEvent& event);

    /// The three ready-made shortcuts: Shift+Ctrl, Alt+Ctrl, Super+Alt, each tapped alone. The first one
    /// is the default.
    static const std::array<Shortcut, 3>& presets();
};

size_t qHash(const Shortcut& shortcut, size_t seed = 0) noexcept;

} // namespace morphlane

template <> struct std::hash<morphlane::Shortcut> {
    size_t operator()(const morphlane::Shortcut& shortcut) const noexcept { return morphlane::qHash(shortcut); }
};
