#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSettings;

namespace morphlane {

/// The application's key-value store: `~/.config/Morphlane/Morphlane.conf` (QSettings, native format), a
/// text file a person can read. Every write reaches the file at once. The typed readings mirror how each
/// key is meant to be read; none of them fails: an unreadable value gives nothing (or the stated fallback).
/// Main thread only.
class Defaults final {
public:
    /// The application's own store, created on first use.
    static Defaults& standard();

    /// The store in the standard place (organisation "Morphlane", application "Morphlane").
    Defaults();
    /// A store in the given file (same format), for tools and tests.
    explicit Defaults(const QString& file);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    /// The file behind the store.
    QString fileName() const;

    bool contains(const QString& key) const;
    /// The stored value as read from the file; invalid when the key is absent.
    QVariant object(const QString& key) const;
    /// Writes one key and flushes the file.
    void set(const QString& key, const QVariant& value);
    /// Writes every key in order and flushes the file once.
    void set(const std::vector<std::pair<QString, QVariant>>& values);
    /// Removes one key and flushes the file.
    void remove(const QString& key);

    /// The stored value when it reads as a number ("0.85", "1"); nothing otherwise.
    std::optional<double> number(const QString& key) const;
    /// The stored value when it is a Boolean ("true", "false", "1" or "0"); nothing otherwise.
    std::optional<bool> boolean(const QString& key) const;
    /// The lenient Boolean reading: "true"/"yes" (any case) or a non-zero number is true; everything
    /// else, an absent key included, is false.
    bool boolOrFalse(const QString& key) const;
    /// The stored whole number (a decimal is cut towards zero); 0 when absent or not a number.
    qint64 integer(const QString& key) const;
    /// The stored text; nothing when the key holds no single text.
    std::optional<QString> text(const QString& key) const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace morphlane
