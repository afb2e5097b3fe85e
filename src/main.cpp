// Morphlane's program entry. The one-job switches are decided before any GUI object exists, so
// "morphlane --run crop.1x1 photo.jpg" works without a display; so is the hand-off of a later launch's request
// to the running instance.
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/LaunchRequest.h"
#include "app/MainWindowController.h"
#include "app/MemoryRelease.h"
#include "app/MenuBarExtra.h"
#include "app/SingleInstance.h"
#include "app/ToolMode.h"
#include "engine/NewFile.h"
#include "onboarding/OnboardingController.h"
#include "platform/LatencyTrace.h"
#include "platform/ModifierTap.h"
#include "platform/Session.h"
#include "quick/QuickConvertController.h"
#include "settings/SettingsController.h"

#include <QApplication>
#include <QLockFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    using namespace morphlane;
    const std::vector<std::string> arguments(argv, argv + argc);
    // Stopped or quitting, the program leaves no half-written result and no ffmpeg writing on.
    abandonUnfinishedWritesOnExit();
    if (CommandLine::wantsReset(arguments))
        return CommandLine::reset();
    if (const auto request = CommandLine::toolRequest(arguments))
        return ToolMode::run(argc, argv, *request);

    std::error_code error;
    const LaunchRequest request =
        LaunchRequest::fromArguments({arguments.begin() + 1, arguments.end()}, std::filesystem::current_path(error));

    // Two launches at the same moment decide one after the other which of them is the running instance.
    const QString socket = SingleInstance::socketPath();
    QLockFile startLock(socket + QStringLiteral(".lock"));
    startLock.tryLock(10'000);
    LatencyTrace::mark("launch: handing over");
    switch (SingleInstance::forward(socket, request)) {
    case SingleInstance::ForwardResult::forwarded: LatencyTrace::mark("launch: the running instance took it"); return 0;
    case SingleInstance::ForwardResult::failed:
        LatencyTrace::mark("launch: the running instance did not take it");
        std::fprintf(stderr, "morphlane: the running Morphlane did not take the request\n");
        return 1;
    case SingleInstance::ForwardResult::noInstance: LatencyTrace::mark("launch: no instance runs"); break;
    }

    // In a Wayland session the windows are Wayland's own: Qt is told before it picks its platform.
    Session::chooseWindowSystem();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // What a closed window held goes back to the system.
    MemoryRelease memoryRelease;
    InstanceServer instances;
    if (!instances.listen(socket))
        std::fprintf(stderr, "morphlane: later launches cannot reach this one: %s\n",
                     qPrintable(instances.errorString()));
    startLock.unlock();

    AppRoutes routes;
    routes.startQuickPanel = [] { QuickConvertController::shared().start(); };
    routes.showFiles = [](const AppRoutes::Files& files) { QuickConvertController::shared().show(files); };
    routes.shrinkFiles = [](const AppRoutes::Files& files) { QuickConvertController::shared().shrink(files); };
    routes.reopen = [] { QuickConvertController::shared().showReadyIfHidden(); };
    routes.openDropWindow = [] { MainWindowController::shared().show(); };
    routes.trigger = [] {
        if (ModifierTap* trigger = ModifierTap::current())
            trigger->requestFromDesktop();
    };
    routes.openWelcome = [] { OnboardingController::shared().show(); };
    // The quick panel opens the guide while onboarding is incomplete, and waits for it to close before it shows
    // its own ready message.
    QuickConvertController::shared().setOnboarding([] { OnboardingController::shared().show(); },
                                                   [] { return OnboardingController::shared().isVisible(); });
    routes.openSettings = [] { SettingsController::shared().show(); };
    // The settings window's "Welcome guide" button opens the onboarding guide, as "--welcome" does.
    SettingsController::shared().setWelcomeHandler(routes.openWelcome);
    AppDelegate delegate(std::move(routes));
    // The finished guide shrinks into the tray icon.
    OnboardingController::shared().setTrayIcon([&delegate]() -> std::optional<QRect> {
        if (const MenuBarExtra* extra = delegate.menuBarExtra())
            return extra->iconGeometry();
        return std::nullopt;
    });
    // The drop window hands its files to whatever shows files when they arrive.
    MainWindowController::shared().setFilesHandler(
        [&delegate](const AppRoutes::Files& files) { delegate.openFiles(files); });
    delegate.start(request, &instances);
    const int status = QApplication::exec();
    // Conversions still running are given up now rather than waited for when the thread pool goes.
    abandonUnfinishedWrites();
    return status;
}
