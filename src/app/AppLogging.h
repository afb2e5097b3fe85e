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

/// Logs at debug level what was asked ("show files …", or "nothing handles show files …" when no window has
/// installed the handler yet), then calls `handler` with `arguments`.
template <typename... Arguments>
void call(const std::function<void(const Arguments&...)>& handler, const char* what, const Arguments&... arguments)
{
    if (lcApp().isDebugEnabled()) {
        QStringList words{QString::fromLatin1(what)};
        (describe(words, arguments), ...);
        if (handler)
            qCDebug(lcApp).noquote() << words.join(QLatin1Char(' '));
        else
            qCDebug(lcApp).noquote() << "nothing handles" << words.join(QLatin1Char(' '));
    }
    if (handler)
        handler(arguments...);
}

} // namespace morphlane::AppLogging
