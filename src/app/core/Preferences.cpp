#include "app/Preferences.h"

#include "app/Defaults.h"
#include "platform/PathText.h"
#include "ui/DarkDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace morphlane {
namespace {

const QString qualityKey = QStringLiteral("quality");
const QString outputDirKey = QStringLiteral("outputDir");
const QString compressionKey = QStringLiteral("compression");
const QString stripMetadataKey = QStringLiteral("stripMetadata");
const QString shortcutKey = QStringLiteral("shortcut.v2");
const QString olderShortcutKey = QStringLiteral("shortcut");
const QString shareUsageKey = QStringLiteral("shareUsage");
const QString selectResultsKey = QStringLiteral("selectResults");

constexpr double defaultQuality = 0.85;

QString text(std::string_view raw)
{
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QString favoriteKey(FileKind kind)
{
    return QStringLiteral("favorite.") + text(rawValue(kind));
}

} // namespace

Preferences& Preferences::shared()
{
    static Preferences* preferences = new Preferences(Defaults::standard());
    return *preferences;
}

Preferences::Preferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_quality(defaults.number(qualityKey).value_or(defaultQuality))
    , m_compression(CompressionLevel::balanced)
    , m_stripMetadata(defaults.boolOrFalse(stripMetadataKey))
    , m_shortcut(readShortcut())
    , m_shareUsage(defaults.boolean(shareUsageKey).value_or(true))
    , m_selectResults(defaults.boolean(selectResultsKey).value_or(true))
{
    if (const auto folder = defaults.text(outputDirKey); folder && !folder->isEmpty())
        m_outputDir = QFileInfo(*folder).absoluteFilePath();
    if (const auto level = defaults.text(compressionKey))
        m_compression = compressionLevelFromRaw(level->toStdString()).value_or(CompressionLevel::balanced);
}

Shortcut Preferences::readShortcut() const
{
    if (const auto json = m_defaults.text(shortcutKey))
        if (const auto shortcut = Shortcut::fromJson(json->toUtf8()))
            return *shortcut;
    const auto& presets = Shortcut::presets();
    if (const auto older = m_defaults.text(olderShortcutKey)) {
        if (*older == QLatin1String("shiftCommand"))
            return presets[0];
        if (*older == QLatin1String("optionCommand"))
            return presets[1];
        if (*older == QLatin1String("controlOption"))
            return presets[2];
    }
    return presets[0];
}

void Preferences::setQuality(double quality)
{
    m_quality = quality;
    m_defaults.set(qualityKey, QString::number(quality, 'g', QLocale::FloatingPointShortest));
    Q_EMIT qualityChanged(quality);
}

void Preferences::setOutputDir(const std::optional<QString>& folder)
{
    m_outputDir = folder;
    if (folder)
        m_defaults.set(outputDirKey, *folder);
    else
        m_defaults.remove(outputDirKey);
    Q_EMIT outputDirChanged();
}

void Preferences::setCompression(CompressionLevel level)
{
    m_compression = level;
    m_defaults.set(compressionKey, text(rawValue(level)));
    Q_EMIT compressionChanged(level);
}

void Preferences::setStripMetadata(bool strip)
{
    m_stripMetadata = strip;
    m_defaults.set(stripMetadataKey, strip);
    Q_EMIT stripMetadataChanged(strip);
}

void Preferences::setShortcut(const Shortcut& shortcut)
{
    m_shortcut = shortcut;
    // Stored as its JSON text, so the file stays readable.
    m_defaults.set(shortcutKey, QString::fromUtf8(shortcut.toJson()));
    Q_EMIT shortcutChanged(shortcut);
}

void Preferences::setShareUsage(bool share)
{
    m_shareUsage = share;
    m_defaults.set(shareUsageKey, share);
    Q_EMIT shareUsageChanged(share);
}

void Preferences::setSelectResults(bool select)
{
    m_selectResults = select;
    m_defaults.set(selectResultsKey, select);
    Q_EMIT selectResultsChanged(select);
}

ConvertOptions Preferences::convertOptions() const
{
    ConvertOptions options;
    options.quality = m_quality;
    if (m_outputDir)
        options.outputDir = textPath(*m_outputDir);
    options.compression = m_compression;
    options.stripMetadata = m_stripMetadata;
    return options;
}

void Preferences::chooseOutputFolder()
{
    QFileDialog dialog;
    // Qt's own chooser, so that it takes the dark look of the application's windows.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save Here"));
    DarkDialog::apply(&dialog);
    // The application lives in the tray and has no window in front: bring the dialog forward once shown.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    setOutputDir(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

std::optional<QString> Preferences::favorite(FileKind kind) const
{
    return m_defaults.text(favoriteKey(kind));
}

void Preferences::setFavorite(FileKind kind, const QString& choice)
{
    m_defaults.set(favoriteKey(kind), choice);
}

} // namespace morphlane
