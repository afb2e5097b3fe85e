#pragma once

#include "app/Shortcut.h"
#include "platform/TriggerBinding.h"

#include <QString>

#include <array>

namespace morphlane::ShortcutOffer {

/// The preset chips: the three designed taps where the desktop lets a tap of modifiers fire the trigger, else
/// the same modifiers with Space (Shift+Ctrl+Space, Alt+Ctrl+Space, Super+Alt+Space).
const std::array<Shortcut, 3>& presets(bool keysOnly);

/// What the shortcut card says about the desktop's binding, below its chips; every empty part is hidden.
struct Note {
    /// The sentence.
    QString text;
    /// The configuration line the user adds (selectable).
    QString line;
    /// The label of the chip that acts on it: writes the desktop's shortcut, or copies the line.
    QString action;
};

/// The note for `mechanism`, the stored shortcut, the shortcut the desktop bound (its own words, empty when none)
/// and the configuration line. Nothing where the application watches the keys itself.
Note note(TriggerBinding::Mechanism mechanism, const Shortcut& stored, const QString& bound, const QString& line);

} // namespace morphlane::ShortcutOffer
