#include "app/Defaults.h"

#include <QSettings>

#include <cmath>

namespace morphlane {

Defaults& Defaults::standard()
{
    static Defaults defaults;
    return defaults;
}

Defaults::Defaults()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Morphlane"), QStringLiteral("Morphlane")))
{
}

Defaults::Defaults(const QString& file)
    : m_settings(std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

Defaults::~Defaults() = default;

QString Defaults::fileName() const
{
    return m_settings->fileName();
}

bool Defaults::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant Defaults::object(const QString& key) const
{
    return m_settings->value(key);
}

void Defaults::set(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void Defaults::set(const std::vector<std::pair<QString, QVariant>>& values)
{
    for (const auto& [key, value] : values)
        m_settings->setValue(key, value);
    m_settings->sync();
}

void Defaults::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
}

// Values come back from the text file as strings (or string lists, when a hand-edited value holds commas);
// a value set in this process may still be its original type. Both read the same.
static std::optional<QString> singleText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong)
        return value.toString();
    return std::nullopt;
}

std::optional<double> Defaults::number(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    const std::optional<QString> text = singleText(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double number = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> Defaults::boolean(const QString& key) const
{
    const std::optional<QString> text = singleText(object(key));
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed();
    if (word == QLatin1String("true") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

bool Defaults::boolOrFalse(const QString& key) const
{
    const std::optional<QString> text = singleText(object(key));
    if (!text)
        return false;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes"))
        return true;
    bool ok = false;
    const double number = word.toDouble(&ok);
    return ok && number != 0;
}

qint64 Defaults::integer(const QString& key) const
{
    const std::optional<double> value = number(key);
    if (!value)
        return 0;
    bool ok = false;
    const qint64 exact = singleText(object(key))->trimmed().toLongLong(&ok);
    if (ok)
        return exact;
    if (std::fabs(*value) >= 9.2e18)
        return 0;
    return static_cast<qint64>(std::trunc(*value));
}

std::optional<QString> Defaults::text(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return std::nullopt;
}

} // namespace morphlane
