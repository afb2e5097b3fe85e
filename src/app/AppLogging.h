#pragma once

#include "app/AppRoutes.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QStringList>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace morphlane::AppLogging {

inline void describe(QStringList& words, const AppRoutes::Files& files)
{
    for (const auto& file : files)
        words << QString::fromStdString(file.string());
}

/// Calls `handler` with `arguments`; when no window has installed it yet, logs at debug level what was asked.
template <typename... Arguments>
void call(const std::function<void(const Arguments&...)>& handler, const char* what, const Arguments&... arguments)
{
    if (handler) {
        handler(arguments...);
        return;
    }
    if (!lcApp().isDebugEnabled())
        return;
    QStringList words{QString::fromLatin1(what)};
    (describe(words, arguments), ...);
    qCDebug(lcApp).noquote() << "nothing handles" << words.join(QLatin1Char(' '));
}

} // namespace morphlane::AppLogging
