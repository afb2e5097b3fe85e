#pragma once

#include "app/Shortcut.h"
#include "engine/ConvertOptions.h"
#include "engine/FileKind.h"

#include <QObject>
#include <QString>

#include <optional>

namespace morphlane {

class Defaults;

/// The application's settings. Each setting is read once, when the store is created (a default stands in
/// for an absent or unreadable value, and nothing is written then); every assignment, also of the current
/// value, writes its key to the file at once and emits the setting's change signal. Main thread only.
class Preferences final : public QObject {
    Q_OBJECT

public:
    /// The one store of the application, over `Defaults::standard()`, created on first use.
    static Preferences& shared();

    /// A store over `defaults`, which must outlive it.
    explicit Preferences(Defaults& defaults, QObject* parent = nullptr);

    /// Lossy quality, 0 to 1, kept as stored (no clamping). Key "quality"; default 0.85.
    double quality() const { return m_quality; }
    void setQuality(double quality);

    /// Folder for all results (an absolute path); nothing = next to each source. Key "outputDir".
    std::optional<QString> outputDir() const { return m_outputDir; }
    void setOutputDir(const std::optional<QString>& folder);

    /// Shrink level. Key "compression" ("light", "balanced", "strong"); default balanced.
    CompressionLevel compression() const { return m_compression; }
    void setCompression(CompressionLevel level);

    /// Whether converted and edited images drop their metadata. Key "stripMetadata"; default false.
    bool stripMetadata() const { return m_stripMetadata; }
    void setStripMetadata(bool strip);

    /// The trigger shortcut. Key "shortcut.v2" (JSON); the older key "shortcut" is read, never written.
    const Shortcut& shortcut() const { return m_shortcut; }
    void setShortcut(const Shortcut& shortcut);

    /// Whether anonymous usage counts are sent. Key "shareUsage"; default true.
    bool shareUsage() const { return m_shareUsage; }
    void setShareUsage(bool share);

    /// Whether results are selected in the file manager after a run. Key "selectResults"; default true.
    bool selectResults() const { return m_selectResults; }
    void setSelectResults(bool select);

    /// The options for one engine run, from the current quality, output folder, level and metadata flag.
    ConvertOptions convertOptions() const;

    /// Lets the user pick the output folder in a folder dialog whose button reads "Save Here"; only an
    /// accepted dialog changes `outputDir`.
    void chooseOutputFolder();

    /// The choice last used for files of `kind` (key "favorite." + kind), read from the file at each call;
    /// nothing when none was stored.
    std::optional<QString> favorite(FileKind kind) const;
    /// Stores the choice last used for files of `kind`.
    void setFavorite(FileKind kind, const QString& choice);

Q_SIGNALS:
    void qualityChanged(double quality);
    void outputDirChanged();
    void compressionChanged(morphlane::CompressionLevel level);
    void stripMetadataChanged(bool strip);
    void shortcutChanged(const morphlane::Shortcut& shortcut);
    void shareUsageChanged(bool share);
    void selectResultsChanged(bool select);

private:
    Shortcut readShortcut() const;

    Defaults& m_defaults;
    double m_quality;
    std::optional<QString> m_outputDir;
    CompressionLevel m_compression;
    bool m_stripMetadata;
    Shortcut m_shortcut;
    bool m_shareUsage;
    bool m_selectResults;
};

} // namespace morphlane
