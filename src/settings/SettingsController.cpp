#include "settings/SettingsController.h"

#include "SettingsWindow.h"
#include "app/AppInfo.h"
#include "app/Feedback.h"
#include "app/Preferences.h"
#include "app/Updates.h"
#include "platform/LoginItem.h"
#include "ui/WindowConfigurator.h"

#include <QCoreApplication>

namespace morphlane {

SettingsController& SettingsController::shared()
{
    static SettingsController controller;
    return controller;
}

SettingsController::~SettingsController()
{
    // The shared controller outlives the application object; its window goes with the process.
    if (m_window && QCoreApplication::instance())
        delete m_window;
}

void SettingsController::show()
{
    if (!m_window) {
        m_loginItem = LoginItem::create();
        SettingsView::Context context;
        context.prefs = &Preferences::shared();
        context.loginItem = m_loginItem.get();
        context.developmentBuild = Updates::isDev();
        context.version = AppInfo::version();
        context.openWelcome = m_openWelcome;
        context.openFeedback = [] { Feedback::open(); };
        context.checkForUpdates = [] { Updates::shared().checkForUpdates(); };
        context.chooseOutputFolder = [] { Preferences::shared().chooseOutputFolder(); };
        SettingsView* view = nullptr;
        m_window = makeSettingsWindow(std::move(context), &view);
        m_view = view;
    }
    bringToFront(m_window);
}

} // namespace morphlane
