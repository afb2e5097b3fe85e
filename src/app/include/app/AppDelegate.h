#pragma once

#include "app/AppRoutes.h"
#include "app/LaunchRequest.h"
#include "app/ServiceProvider.h"

#include <QObject>
#include <QPointer>

namespace morphlane {

class InstanceServer;
class MenuBarExtra;

/// What a normal start of the application does, once the one-job switches are out of the way, and where every
/// later request arrives: files opened with the application, the file manager's actions, a reopen and the window
/// switches, whether given to this process or handed on by a later launch. Main thread.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(AppRoutes routes = {}, QObject* parent = nullptr);

    /// The start-up sequence: takes requests from `instances` (when given) as the file manager's actions and
    /// later launches, creates the updater, starts the quick panel and the usage count, then carries out
    /// `request`, this process's own arguments (a bare launch opens no window). The tray icon is shown from
    /// then on; on a desktop without a tray the drop window opens instead, so the application stays reachable.
    void start(const LaunchRequest& request, InstanceServer* instances = nullptr);

    /// Carries out a request: files opened with the application go to the quick panel, "--convert" and
    /// "--shrink" lists to the Services provider, then "--settings", "--welcome" and "--window" open their
    /// windows in this order. An empty request from a later launch is a reopen.
    void handle(const LaunchRequest& request, bool laterLaunch);

    /// Files opened with the application: handed unchanged, as one list, to the quick panel.
    void openFiles(const AppRoutes::Files& files);
    /// The application was launched again: the quick panel's ready message when it is hidden; no other window.
    void reopen();

    /// The windows' handlers; a window's controller installs its own here.
    AppRoutes& routes() { return m_routes; }
    ServiceProvider& services() { return m_services; }
    /// The tray icon and its panel; none before `start` or without a tray.
    MenuBarExtra* menuBarExtra() const { return m_menuBarExtra; }

private:
    void startMenuBarExtra();

    AppRoutes m_routes;
    ServiceProvider m_services;
    MenuBarExtra* m_menuBarExtra = nullptr;
};

} // namespace morphlane
