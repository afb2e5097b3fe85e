#include "OnboardingTestSupport.h"

namespace morphlane::test {

OnboardingModel::Environment FakeSession::environment()
{
    OnboardingModel::Environment environment;
    environment.trusted = [this] { return trusted; };
    environment.finderCheck = [this](bool ask) {
        finderAsks += ask ? 1 : 0;
        return finder;
    };
    environment.shortcut = [this] { return shortcut; };
    environment.play = [this](SystemSound sound) { sounds.push_back(sound); };
    environment.haptic = [this](HapticPattern pattern) { haptics.push_back(pattern); };
    environment.openKeyboardSettings = [this] { ++keyboardSettingsOpened; };
    environment.openAutomationSettings = [this] { ++automationSettingsOpened; };
    environment.openFolderSettings = [this] { ++folderSettingsOpened; };
    environment.reinstallTrigger = [this] { ++triggerReinstalls; };
    environment.now = [this] { return clock; };
    environment.defaults = &defaults;
    return environment;
}

std::unique_ptr<OnboardingController> FakeSession::guide(const QStringList& arguments)
{
    OnboardingController::Environment guide;
    guide.arguments = [arguments] { return QStringList{QStringLiteral("morphlane")} + arguments; };
    guide.trusted = [] { return false; };
    guide.defaults = &defaults;
    guide.play = [](SystemSound) {};
    guide.model = environment();
    return std::make_unique<OnboardingController>(guide);
}

} // namespace morphlane::test
