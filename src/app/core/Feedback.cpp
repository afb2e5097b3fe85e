#include "app/Feedback.h"

#include "app/AppInfo.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace morphlane::Feedback {

QUrl pageURL(const QUrl& page, const QString& version)
{
    QUrl url = page;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), QStringLiteral("app"));
    query.addQueryItem(QStringLiteral("v"), version);
    url.setQuery(query);
    return url;
}

void open()
{
    const QUrl url = pageURL(AppInfo::feedbackPage(), AppInfo::version());
    if (url.isValid())
        QDesktopServices::openUrl(url); // the outcome is not reported
}

} // namespace morphlane::Feedback
