#include "app/AppInfo.h"

#include "AppInfoValues.h"

namespace morphlane::AppInfo {

QString version()
{
    return QStringLiteral(MORPHLANE_VERSION);
}

bool isDevelopmentBuild()
{
    return MORPHLANE_DEV_BUILD;
}

QUrl usageEndpoint()
{
    return QUrl(QStringLiteral(MORPHLANE_USAGE_URL));
}

QUrl feedbackPage()
{
    return QUrl(QStringLiteral(MORPHLANE_FEEDBACK_URL));
}

QUrl updateFeed()
{
    return QUrl(QStringLiteral(MORPHLANE_UPDATE_FEED_URL));
}

bool mayContact(const QUrl& address)
{
    const QString host = address.host().toLower();
    return address.isValid() &&
           (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http")) &&
           !host.isEmpty() && host != QLatin1String("invalid") && !host.endsWith(QLatin1String(".invalid"));
}

} // namespace morphlane::AppInfo
