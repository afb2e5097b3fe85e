#include "app/Usage.h"

#include "app/AppInfo.h"
#include "app/Defaults.h"
#include "app/Preferences.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

#include <array>
#include <cmath>

namespace morphlane {
namespace {

const QString lifetimeKey = QStringLiteral("usage.lifetime");
const QString pendingKey = QStringLiteral("usage.pending");
const QString lastSentKey = QStringLiteral("usage.lastSent");
const QString installIDKey = QStringLiteral("usage.installID");

constexpr double sendInterval = 3 * 60 * 60; // seconds between accepted posts
constexpr int attemptInterval = 60 * 60 * 1000;

constexpr std::array<std::pair<UsageAction, const char*>, 11> actionTexts = {{
    {UsageAction::image, "image"},
    {UsageAction::pdf, "pdf"},
    {UsageAction::document, "document"},
    {UsageAction::audio, "audio"},
    {UsageAction::video, "video"},
    {UsageAction::shrink, "shrink"},
    {UsageAction::crop, "crop"},
    {UsageAction::resize, "resize"},
    {UsageAction::rotate, "rotate"},
    {UsageAction::mute, "mute"},
    {UsageAction::merge, "merge"},
}};

double now()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The pending counts as stored: a compact JSON object from action text to whole number.
QString pendingText(const std::map<QString, qint64>& counts)
{
    QJsonObject object;
    for (const auto& [text, count] : counts)
        object.insert(text, count);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString rawValue(UsageAction action)
{
    for (const auto& [candidate, text] : actionTexts)
        if (candidate == action)
            return QString::fromLatin1(text);
    return {};
}

std::optional<UsageAction> usageActionFromRaw(const QString& text)
{
    for (const auto& [action, candidate] : actionTexts)
        if (text == QLatin1String(candidate))
            return action;
    return std::nullopt;
}

Usage& Usage::shared()
{
    static Usage* usage =
        new Usage(Defaults::standard(), Preferences::shared(),
                  Config{AppInfo::usageEndpoint(), AppInfo::version(), AppInfo::isDevelopmentBuild()});
    return *usage;
}

Usage::Usage(Defaults& defaults, const Preferences& preferences, Config config, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_preferences(preferences)
    , m_config(std::move(config))
    , m_network(new QNetworkAccessManager(this))
{
}

Usage::~Usage() = default;

qint64 Usage::lifetime() const
{
    return m_defaults.integer(lifetimeKey);
}

std::map<QString, qint64> Usage::pending() const
{
    // Stored as a JSON object from action text to whole number; anything else reads as empty.
    const std::optional<QString> text = m_defaults.text(pendingKey);
    if (!text)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return {};
    std::map<QString, qint64> counts;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const double value = it.value().toDouble(NAN);
        if (!it.value().isDouble() || value != std::trunc(value) || std::fabs(value) > 9e15)
            return {};
        counts[it.key()] = static_cast<qint64>(value);
    }
    return counts;
}

void Usage::record(std::optional<UsageAction> action)
{
    if (!action)
        return;
    const qint64 total = lifetime() + 1;
    // One write of the file for both counts.
    std::vector<std::pair<QString, QVariant>> values{{lifetimeKey, total}};
    const bool counting = m_preferences.shareUsage() && !m_config.isDevelopmentBuild;
    if (counting) {
        std::map<QString, qint64> counts = pending();
        counts[rawValue(*action)] += 1;
        values.emplace_back(pendingKey, pendingText(counts));
    }
    m_defaults.set(values);
    Q_EMIT lifetimeChanged(total);
    if (counting)
        sendIfDue();
}

QString Usage::installID()
{
    if (const std::optional<QString> id = m_defaults.text(installIDKey))
        return *id;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_defaults.set(installIDKey, id);
    return id;
}

void Usage::sendIfDue()
{
    if (!m_preferences.shareUsage() || m_config.isDevelopmentBuild || m_sending)
        return;
    const std::map<QString, qint64> counts = pending();
    if (counts.empty())
        return;
    // A last post "in the future" (the clock was set back) holds posts until the clock passes it.
    if (now() - m_defaults.number(lastSentKey).value_or(0) < sendInterval)
        return;
    // An unconfigured build carries an address under ".invalid": it never sends anything.
    if (!AppInfo::mayContact(m_config.endpoint))
        return;

    QJsonObject countsObject;
    for (const auto& [text, count] : counts)
        countsObject.insert(text, count);
    QJsonObject body;
    body.insert(QStringLiteral("id"), installID());
    body.insert(QStringLiteral("v"), m_config.version);
    body.insert(QStringLiteral("counts"), countsObject);

    QNetworkRequest request(m_config.endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(m_config.timeout);

    m_sending = true;
    Q_EMIT sendingChanged(true);
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The transfer time-out above only counts silence; this one ends every post in time.
    QTimer::singleShot(m_config.timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, counts] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        finishPost(counts, reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299);
    });
}

void Usage::finishPost(const std::map<QString, qint64>& sent, bool accepted)
{
    m_sending = false;
    if (accepted) {
        // Counts recorded while the post was in flight stay pending: only what was sent is taken off.
        std::map<QString, qint64> counts = pending();
        for (const auto& [text, count] : sent)
            counts[text] = std::max<qint64>(0, counts[text] - count);
        std::erase_if(counts, [](const auto& entry) { return entry.second < 1; });
        m_defaults.set({{pendingKey, pendingText(counts)}, {lastSentKey, QString::number(now(), 'f', 3)}});
    }
    Q_EMIT sendingChanged(false);
}

void Usage::start()
{
    sendIfDue();
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setInterval(attemptInterval);
    connect(m_timer, &QTimer::timeout, this, &Usage::sendIfDue);
    m_timer->start();
}

} // namespace morphlane
