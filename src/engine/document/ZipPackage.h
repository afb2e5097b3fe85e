#pragma once
// Reading and writing the zip packages behind DOCX and ODT. A package is outside input: entry names that
// leave the package are refused, and what it may inflate to is bounded per entry and in total.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morphlane {

class ZipPackage final {
public:
    /// The most one entry may inflate to, and the most all entries read from one package may inflate to.
    static constexpr std::uint64_t maxEntrySize = 32u << 20;
    static constexpr std::uint64_t maxTotalSize = 48u << 20;

    /// Opens the package held in `bytes` (which must outlive it). Throws std::runtime_error when the bytes
    /// are no zip archive or an entry name is absolute or climbs out with "..".
    explicit ZipPackage(const QByteArray& bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const QString& name) const;

    /// The inflated entry, or nothing when it does not exist. Throws std::runtime_error when the entry is
    /// damaged or passes the size limits.
    std::optional<QByteArray> read(const QString& name);

    /// Writes a package with the entries in order, compressed at `level` (1 fastest … 9 smallest, 0 the
    /// library's default); names given in `stored` are kept uncompressed. Throws std::runtime_error on a
    /// library failure.
    static QByteArray write(const std::vector<std::pair<QString, QByteArray>>& entries,
                            const std::vector<QString>& stored = {}, int level = 0);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    std::uint64_t m_inflated = 0;
};

/// Resolves a package-relative target (as found in relationship files) against the folder `base`
/// ("word"): "document.xml" → "word/document.xml", "/word/x.xml" → "word/x.xml". Nothing when it climbs out.
std::optional<QString> resolvePackagePath(const QString& base, const QString& target);

} // namespace morphlane
