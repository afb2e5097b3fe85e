#include "SettingsTexts.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace morphlane::SettingsTexts {

QString shortcutHint(bool recording, const Shortcut& stored)
{
    if (recording)
        return QStringLiteral("Esc to cancel");
    return stored.keyCode ? QStringLiteral("Press together") : QStringLiteral("Tap together, then let go");
}

QString pressYourKeys()
{
    return QStringLiteral("Press your keys…");
}

QString presetLabel(const Shortcut& preset)
{
    return preset.text();
}

bool isPreset(const Shortcut& stored)
{
    const auto& presets = Shortcut::presets();
    return std::find(presets.begin(), presets.end(), stored) != presets.end();
}

WideChip wideChip(bool recording, const Shortcut& stored)
{
    const bool preset = isPreset(stored);
    if (recording)
        return {QStringLiteral("Cancel"), "xmark", true};
    if (preset)
        return {QStringLiteral("Record your own"), "record.circle", false};
    return {QStringLiteral("Custom: change"), "record.circle", true};
}

QString saveToDetail(const std::optional<QString>& outputDir)
{
    return outputDir ? *outputDir : QStringLiteral("Converted files land next to the original");
}

QString folderButtonTitle(const std::optional<QString>& outputDir)
{
    if (!outputDir)
        return QStringLiteral("Next to original");
    // The root folder has no last component; it is shown as itself.
    const QString name = QFileInfo(*outputDir).fileName();
    return name.isEmpty() ? *outputDir : name;
}

QString compressionDetail(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::light: return QStringLiteral("Barely smaller, full quality");
    case CompressionLevel::balanced: return QStringLiteral("Much smaller, still sharp");
    case CompressionLevel::strong: return QStringLiteral("As small as possible");
    }
    return {};
}

QString compressionLabel(CompressionLevel level)
{
    // The raw value with a capital.
    const std::string_view raw = rawValue(level);
    QString label = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

QString qualityPercent(double quality)
{
    const double percent = std::trunc(quality * 100);
    // 2^63 is the first double beyond the range of a 64-bit integer.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0 || percent < -9223372036854775808.0)
        return QStringLiteral("--%");
    return QString::number(static_cast<std::int64_t>(percent)) + QLatin1Char('%');
}

} // namespace morphlane::SettingsTexts
