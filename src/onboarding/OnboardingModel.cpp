#include "onboarding/OnboardingModel.h"

#include "app/Defaults.h"
#include "app/Preferences.h"
#include "onboarding/FolderAccess.h"
#include "platform/AccessTrust.h"
#include "platform/Haptics.h"
#include "platform/ModifierTap.h"
#include "platform/Platform.h"
#include "platform/Sounds.h"
#include "quick/PrivacyPanes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace morphlane {
namespace {

// The session's own answers for every member the caller left empty.
OnboardingModel::Environment completed(OnboardingModel::Environment environment)
{
    if (!environment.trusted)
        environment.trusted = [] { return Platform::instance().accessTrust().isTrusted(); };
    if (!environment.finderCheck)
        environment.finderCheck = [](bool ask) { return FinderAccess::check(ask); };
    if (!environment.folderCount)
        environment.folderCount = [](bool ask, bool asked) { return FolderAccess::grantedCount(ask, asked); };
    if (!environment.shortcut)
        environment.shortcut = [] { return Preferences::shared().shortcut(); };
    if (!environment.play)
        environment.play = [](SystemSound sound) { Platform::instance().sounds().play(sound); };
    if (!environment.haptic)
        environment.haptic = [](HapticPattern pattern) { Platform::instance().haptics().perform(pattern); };
    if (!environment.openKeyboardSettings)
        environment.openKeyboardSettings = [] { PrivacyPanes::requestKeyboardAccess(); };
    if (!environment.openAutomationSettings)
        environment.openAutomationSettings = [] { PrivacyPanes::openAutomation(); };
    // The desktop has no settings for folder access; its privacy settings are the nearest place there is.
    if (!environment.openFolderSettings)
        environment.openFolderSettings = [] { PrivacyPanes::openAutomation(); };
    if (!environment.reinstallTrigger)
        environment.reinstallTrigger = [] {
            if (ModifierTap* trigger = ModifierTap::current())
                trigger->install();
        };
    if (!environment.now)
        environment.now = [] { return std::chrono::steady_clock::now(); };
    if (!environment.defaults)
        environment.defaults = &Defaults::standard();
    return environment;
}

} // namespace

const std::array<OnboardingModel::PracticeOption, 4>& OnboardingModel::practiceOptions()
{
    static const std::array<PracticeOption, 4> options{{
        {QStringLiteral("JPG"), QColor::fromRgbF(1.0f, 0.56f, 0.18f), QStringLiteral("jpg")},
        {QStringLiteral("PNG"), QColor::fromRgbF(0.22f, 0.52f, 1.0f), QStringLiteral("png")},
        {QStringLiteral("PDF"), QColor::fromRgbF(0.96f, 0.27f, 0.3f), QStringLiteral("pdf")},
        {QStringLiteral("Shrink"), QColor::fromRgbF(0.3f, 0.86f, 0.7f), QStringLiteral("heic")},
    }};
    return options;
}

OnboardingModel::OnboardingModel(QObject* parent)
    : OnboardingModel(Environment(), parent)
{
}

OnboardingModel::OnboardingModel(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(completed(std::move(environment)))
    , m_accessibility(m_environment.trusted())
{
}

OnboardingModel::~OnboardingModel() = default;

void OnboardingModel::setStep(Step step)
{
    m_step = step;
    Q_EMIT stepChanged(step);
}

void OnboardingModel::next()
{
    if (m_step != Step::finale)
        setStep(static_cast<Step>(static_cast<int>(m_step) + 1));
}

void OnboardingModel::back()
{
    if (m_step != Step::hello)
        setStep(static_cast<Step>(static_cast<int>(m_step) - 1));
}

bool OnboardingModel::permissionsReady() const
{
    return grantedCount() == 3;
}

int OnboardingModel::grantedCount() const
{
    return int(m_accessibility) + int(m_finder == FinderAccess::State::granted) + int(m_foldersGranted == 3);
}

void OnboardingModel::setOpenAtLogin(bool open)
{
    m_openAtLogin = open;
    Q_EMIT openAtLoginChanged(open);
}

void OnboardingModel::setHelloReady(bool ready)
{
    m_helloReady = ready;
    Q_EMIT helloReadyChanged(ready);
}

void OnboardingModel::setPractice(Practice practice)
{
    m_practice = practice;
    Q_EMIT practiceChanged(practice);
}

void OnboardingModel::setPracticeChoice(int choice)
{
    const bool changed = choice != m_practiceChoice;
    m_practiceChoice = choice;
    if (changed && m_practice == Practice::open)
        m_environment.haptic(HapticPattern::alignment);
    Q_EMIT practiceChoiceChanged(choice);
}

void OnboardingModel::setAccessibility(bool granted)
{
    m_accessibility = granted;
    Q_EMIT accessibilityChanged(granted);
    Q_EMIT permissionsChanged();
}

void OnboardingModel::setFinder(FinderAccess::State state)
{
    m_finder = state;
    Q_EMIT finderChanged(state);
    Q_EMIT permissionsChanged();
}

void OnboardingModel::setFoldersGranted(int count)
{
    m_foldersGranted = count;
    Q_EMIT foldersGrantedChanged(count);
    Q_EMIT permissionsChanged();
}

void OnboardingModel::startPolling()
{
    refresh();
    if (!m_poller) {
        m_poller = new QTimer(this);
        m_poller->setInterval(pollInterval);
        connect(m_poller, &QTimer::timeout, this, &OnboardingModel::refresh);
    }
    m_poller->start();
}

void OnboardingModel::stopPolling()
{
    if (m_poller)
        m_poller->stop();
}

bool OnboardingModel::isPolling() const
{
    return m_poller && m_poller->isActive();
}

void OnboardingModel::refresh()
{
    const bool trusted = m_environment.trusted();
    if (trusted && !m_accessibility) {
        // Keyboard access just arrived: the trigger's monitor can be installed now, so the shortcut works at once.
        m_environment.reinstallTrigger();
        play(SystemSound::pop);
    }
    if (trusted != m_accessibility)
        setAccessibility(trusted);

    probeInBackground(false, [this](FinderAccess::State finder, int folders) {
        if (folders != m_foldersGranted)
            setFoldersGranted(folders);
        if (finder != m_finder) {
            if (finder == FinderAccess::State::granted)
                play(SystemSound::pop);
            setFinder(finder);
        }
    });
}

void OnboardingModel::probeInBackground(bool ask, std::function<void(FinderAccess::State, int)> publish)
{
    // The file-manager probe only asks the X server what it offers, so it runs here; listing the folders touches
    // the file system (a network home, a sleeping disk) and runs on a worker.
    const FinderAccess::State finder = m_environment.finderCheck(false);
    const bool asked = defaults().boolOrFalse(FolderAccess::askedKey);
    auto count = m_environment.folderCount;
    QPointer<OnboardingModel> model(this);
    QThreadPool::globalInstance()->start([model, ask, asked, finder, count, publish = std::move(publish)] {
        const int folders = count(ask, asked);
        // Delivered only while the model exists: a closed guide drops late answers. The guard is read on the GUI
        // thread only.
        QMetaObject::invokeMethod(
            qApp,
            [model, finder, folders, publish] {
                if (model)
                    publish(finder, folders);
            },
            Qt::QueuedConnection);
    });
}

void OnboardingModel::requestAccessibility()
{
    m_environment.openKeyboardSettings();
}

void OnboardingModel::requestFinder()
{
    if (m_finder == FinderAccess::State::denied) {
        m_environment.openAutomationSettings();
        return;
    }
    setFinder(m_environment.finderCheck(true));
}

void OnboardingModel::requestFolders()
{
    if (defaults().boolOrFalse(FolderAccess::askedKey) && m_foldersGranted <= 2) {
        m_environment.openFolderSettings();
        return;
    }
    defaults().set(FolderAccess::askedKey, true);
    probeInBackground(true, [this](FinderAccess::State, int folders) {
        if (folders == 3)
            play(SystemSound::pop);
        setFoldersGranted(folders);
    });
}

Shortcut OnboardingModel::shortcut() const
{
    return m_environment.shortcut();
}

std::chrono::steady_clock::time_point OnboardingModel::now() const
{
    return m_environment.now();
}

void OnboardingModel::play(SystemSound sound)
{
    m_environment.play(sound);
}

Defaults& OnboardingModel::defaults() const
{
    return *m_environment.defaults;
}

} // namespace morphlane
