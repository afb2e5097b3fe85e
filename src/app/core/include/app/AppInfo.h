#pragma once

#include <QString>
#include <QUrl>

/// The values fixed when the program is built (see the CMake options MORPHLANE_DEV_BUILD,
/// MORPHLANE_USAGE_URL, MORPHLANE_FEEDBACK_URL and MORPHLANE_UPDATE_FEED_URL).
namespace morphlane::AppInfo {

/// The application's version, "major.minor.patch".
QString version();

/// True in a development build: no update checks, no usage counts, "DEV" badges.
bool isDevelopmentBuild();

/// Where usage counts are posted.
QUrl usageEndpoint();

/// The feedback web page (without query).
QUrl feedbackPage();

/// The update feed: a JSON object {"version": "1.2.0", "page": "https://…"}.
QUrl updateFeed();

/// Whether the program may contact `address` by itself: a valid http or https address whose host is not
/// under the reserved ".invalid" domain (where the addresses of an unconfigured build point).
bool mayContact(const QUrl& address);

} // namespace morphlane::AppInfo
