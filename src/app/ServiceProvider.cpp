#include "app/ServiceProvider.h"

#include "AppLogging.h"

#include <QMetaObject>

namespace morphlane {

ServiceProvider::ServiceProvider(const AppRoutes& routes, QObject* parent)
    : QObject(parent)
    , m_routes(routes)
{
}

void ServiceProvider::convertFiles(const AppRoutes::Files& files)
{
    QMetaObject::invokeMethod(
        this, [this, files] { AppLogging::call(m_routes.showFiles, "show files", files); }, Qt::QueuedConnection);
}

void ServiceProvider::shrinkFiles(const AppRoutes::Files& files)
{
    QMetaObject::invokeMethod(
        this, [this, files] { AppLogging::call(m_routes.shrinkFiles, "shrink files", files); }, Qt::QueuedConnection);
}

} // namespace morphlane
