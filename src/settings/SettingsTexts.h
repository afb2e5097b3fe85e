#pragma once

#include "app/Shortcut.h"
#include "engine/ConvertOptions.h"

#include <QString>

#include <optional>

namespace morphlane::SettingsTexts {

// The shortcut card.

/// The hint at the top right of the shortcut card.
QString shortcutHint(bool recording, const Shortcut& stored);
/// The text over the keycaps while recording with no modifier held.
QString pressYourKeys();
/// A preset chip's label: the shortcut as a sentence writes it ("Shift+Ctrl").
QString presetLabel(const Shortcut& preset);
/// Whether `stored` is one of the presets.
bool isPreset(const Shortcut& stored);
/// The wide chip: its label and symbol, and whether it is drawn selected.
struct WideChip {
    QString label;
    QByteArray symbol;
    bool selected = false;
};
WideChip wideChip(bool recording, const Shortcut& stored);

// The rows of the "Converting" card.

/// The "Save to" detail: where results go.
QString saveToDetail(const std::optional<QString>& outputDir);
/// The folder button's title: the folder's name, or "Next to original".
QString folderButtonTitle(const std::optional<QString>& outputDir);
/// The "Shrink" detail for a level.
QString compressionDetail(CompressionLevel level);
/// The picker's label for a level: "Light", "Balanced", "Strong".
QString compressionLabel(CompressionLevel level);
/// The quality as a percentage: the whole part of quality × 100, cut towards zero ("56%" for 0.57); "--%"
/// for a stored value whose percentage is not a finite number a 64-bit integer holds.
QString qualityPercent(double quality);

} // namespace morphlane::SettingsTexts
