#include "app/AppDelegate.h"

#include "AppLogging.h"
#include "app/MenuBarExtra.h"
#include "app/SingleInstance.h"
#include "app/Updates.h"
#include "app/Usage.h"
#include "engine/MainThread.h"
#include "platform/LatencyTrace.h"

#include <cstdio>

// Debug lines (requests no window handles yet) show with QT_LOGGING_RULES="morphlane.app.debug=true".
Q_LOGGING_CATEGORY(lcApp, "morphlane.app", QtInfoMsg)

namespace morphlane {

AppDelegate::AppDelegate(AppRoutes routes, QObject* parent)
    : QObject(parent)
    , m_routes(std::move(routes))
    , m_services(m_routes, this)
{
}

void AppDelegate::start(const LaunchRequest& request, InstanceServer* instances)
{
    // The engine's document conversion reaches the GUI thread through this runner.
    installApplicationMainThreadRunner();
    if (instances)
        connect(instances, &InstanceServer::requestReceived, this,
                [this](const LaunchRequest& forwarded) { handle(forwarded, true); });
    // The tray icon belongs to the application itself and is there before the rest of start-up runs: it docks
    // while the quick panel gets ready. Without a tray the drop window stands in for it, opened before the quick
    // panel starts, so the guide the quick panel opens on a first start comes up in front of it.
    startMenuBarExtra();
    Updates::shared();
    AppLogging::call(m_routes.startQuickPanel, "start quick panel");
    Usage::shared().start();
    handle(request, false);
}

void AppDelegate::startMenuBarExtra()
{
    if (!MenuBarExtra::isAvailable()) {
        std::fprintf(stderr, "morphlane: this desktop has no tray; opening the drop window instead\n");
        AppLogging::call(m_routes.openDropWindow, "open drop window");
        return;
    }
    m_menuBarExtra = new MenuBarExtra(m_routes, this);
    m_menuBarExtra->show();
}

void AppDelegate::handle(const LaunchRequest& request, bool laterLaunch)
{
    if (laterLaunch && request.isEmpty()) {
        reopen();
        return;
    }
    if (!request.openedFiles.empty())
        openFiles(request.openedFiles);
    if (request.convertFiles)
        m_services.convertFiles(*request.convertFiles);
    if (request.shrinkFiles)
        m_services.shrinkFiles(*request.shrinkFiles);
    if (request.settings)
        AppLogging::call(m_routes.openSettings, "open settings");
    if (request.welcome)
        AppLogging::call(m_routes.openWelcome, "open welcome");
    if (request.window)
        AppLogging::call(m_routes.openDropWindow, "open drop window");
    if (request.trigger) {
        LatencyTrace::mark("trigger request arrives");
        AppLogging::call(m_routes.trigger, "trigger");
    }
}

void AppDelegate::openFiles(const AppRoutes::Files& files)
{
    AppLogging::call(m_routes.showFiles, "show files", files);
}

void AppDelegate::reopen()
{
    AppLogging::call(m_routes.reopen, "reopen");
}

} // namespace morphlane
