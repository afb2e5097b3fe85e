#pragma once

#include <QString>
#include <QUrl>

/// The feedback web page, opened in the user's browser.
namespace morphlane::Feedback {

/// `page` with the query from=app&v=`version` (an empty version gives "v=").
QUrl pageURL(const QUrl& page, const QString& version);

/// Opens the build-time feedback page with this version in the default browser; does nothing when the
/// address does not form a URL. The outcome is not reported.
void open();

} // namespace morphlane::Feedback
