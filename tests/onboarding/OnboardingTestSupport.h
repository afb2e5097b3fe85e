#pragma once

#include "TestSupport.h"
#include "app/Defaults.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingModel.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace morphlane::test {

/// A session the model can be run against: keyboard access, the file-manager answer and the shortcut are set by
/// the test, the clock moves only when the test moves it, sounds, haptics and settings windows are recorded, and
/// the settings file is the test's own. The folder count is the real one (over the test process's home).
struct FakeSession {
    bool trusted = false;
    FinderAccess::State finder = FinderAccess::State::notDetermined;
    Shortcut shortcut = Shortcut::presets()[0];
    std::chrono::steady_clock::time_point clock{std::chrono::hours(1)};
    std::vector<SystemSound> sounds;
    std::vector<HapticPattern> haptics;
    int keyboardSettingsOpened = 0;
    int automationSettingsOpened = 0;
    int folderSettingsOpened = 0;
    int finderAsks = 0;
    int triggerReinstalls = 0;
    TempDir settingsFolder;
    Defaults defaults{QString::fromStdString((settingsFolder / "Morphlane.conf").string())};

    OnboardingModel::Environment environment();
    std::unique_ptr<OnboardingModel> makeModel() { return std::make_unique<OnboardingModel>(environment()); }
    void advance(std::chrono::milliseconds ms) { clock += ms; }

    /// A guide controller over this session, started with the launch `arguments`, without sounds or trust.
    std::unique_ptr<OnboardingController> guide(const QStringList& arguments);
};

} // namespace morphlane::test
