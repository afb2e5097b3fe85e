#pragma once

#include "app/Shortcut.h"
#include "onboarding/FinderAccess.h"
#include "platform/Haptics.h"
#include "platform/Sounds.h"

#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace morphlane {

class Defaults;

/// One key event of the guide window as the guide reads it: a key going down or up, or the set of held
/// modifiers changing. Modifier bits are the stored ones (Keyboard.h); `modifiers` is the set held after the event.
struct OnboardingKeyEvent {
    enum class Type { keyDown, keyUp, flagsChanged };
    Type type = Type::flagsChanged;
    /// Stored modifier bits held after the event; caps lock is 0x10000.
    std::uint64_t modifiers = 0;
    /// Stored key code of the key (nothing for modifier keys and keys the keyboard table does not know).
    std::optional<std::uint16_t> keyCode;
};

/// The state of one showing of the onboarding guide: the step shown, the three permissions the shortcut needs,
/// the pretend practice run and the shortcut keys held now. The controller makes one per guide window and drops
/// it when the window closes; the guide's views observe its signals and call its actions. Every setter announces
/// its value, also when unchanged (views re-read on every announcement). GUI thread only.
class OnboardingModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Step step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY accessibilityChanged)
    Q_PROPERTY(int foldersGranted READ foldersGranted NOTIFY foldersGrantedChanged)
    Q_PROPERTY(bool openAtLogin READ openAtLogin WRITE setOpenAtLogin NOTIFY openAtLoginChanged)
    Q_PROPERTY(bool helloReady READ helloReady WRITE setHelloReady NOTIFY helloReadyChanged)
    Q_PROPERTY(int advanceRequest READ advanceRequest NOTIFY advanceRequestChanged)
    Q_PROPERTY(Practice practice READ practice WRITE setPractice NOTIFY practiceChanged)
    Q_PROPERTY(int practiceChoice READ practiceChoice WRITE setPracticeChoice NOTIFY practiceChoiceChanged)

public:
    /// The five steps of the guide, in order.
    enum class Step { hello = 0, problem = 1, tryIt = 2, permissions = 3, finale = 4 };
    Q_ENUM(Step)
    /// The pretend run of the try-it step: nothing shown, the ring open, converting, done.
    enum class Practice { waiting, open, working, done };
    Q_ENUM(Practice)

    /// One choice of the practice ring.
    struct PracticeOption {
        QString label;
        QColor color;
        QString extension;
    };
    /// The four choices of the practice ring in ring order (index 0 at the top, then clockwise): JPG, PNG, PDF,
    /// Shrink.
    static const std::array<PracticeOption, 4>& practiceOptions();

    /// How long the modifiers of a modifier-only shortcut may stay down for a tap to open the ring.
    static constexpr std::chrono::milliseconds tapWindow{800};
    /// How long the pretend conversion runs.
    static constexpr std::chrono::milliseconds practiceRunTime{1000};
    /// The permissions are read again this often while polling.
    static constexpr std::chrono::milliseconds pollInterval{1000};

    /// What the model asks of the session. Each empty member stands for the session's own answer: keyboard access
    /// from the platform, the file-manager probe and the folder count of `FinderAccess` / `FolderAccess`, the
    /// stored shortcut from the settings, the platform's sounds and haptics, the desktop's settings app, the
    /// quick panel's trigger, the steady clock and the application's settings file.
    struct Environment {
        std::function<bool()> trusted;
        std::function<FinderAccess::State(bool ask)> finderCheck;
        /// Runs on a worker thread; `asked` is the stored "folderAccess.asked" as read before the call.
        std::function<int(bool ask, bool asked)> folderCount;
        std::function<Shortcut()> shortcut;
        std::function<void(SystemSound)> play;
        std::function<void(HapticPattern)> haptic;
        std::function<void()> openKeyboardSettings;
        std::function<void()> openAutomationSettings;
        std::function<void()> openFolderSettings;
        std::function<void()> reinstallTrigger;
        std::function<std::chrono::steady_clock::time_point()> now;
        Defaults* defaults = nullptr;
    };

    /// A model over the session's own facilities.
    explicit OnboardingModel(QObject* parent = nullptr);
    explicit OnboardingModel(Environment environment, QObject* parent = nullptr);
    ~OnboardingModel() override;
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    Step step() const { return m_step; }
    /// Sets the step directly (the controller's launch argument); views move with `next()` and `back()`.
    void setStep(Step step);
    /// The following step; nothing on the finale.
    void next();
    /// The previous step; nothing on hello.
    void back();

    /// Keyboard access: the X11 input extensions the trigger needs are there.
    bool accessibility() const { return m_accessibility; }
    /// Whether the file manager's selection can be read (XTest).
    FinderAccess::State finder() const { return m_finder; }
    /// How many of the Desktop, Documents and Downloads folders can be listed (0 until they were asked for).
    int foldersGranted() const { return m_foldersGranted; }
    /// All three permissions hold.
    bool permissionsReady() const;
    /// How many of the three permissions hold, 0 to 3.
    int grantedCount() const;

    /// Whether finishing the guide makes the application open at login (default true).
    bool openAtLogin() const { return m_openAtLogin; }
    void setOpenAtLogin(bool open);

    /// The opening scene has finished its entrance: any key advances and the primary button shows.
    bool helloReady() const { return m_helloReady; }
    void setHelloReady(bool ready);

    /// The shortcut's keycaps ("Shift", "Ctrl", a key label…) held down now.
    const QSet<QString>& heldKeys() const { return m_heldKeys; }
    /// A counter; each increase asks the view to perform its primary action once.
    int advanceRequest() const { return m_advanceRequest; }

    Practice practice() const { return m_practice; }
    /// Sets the practice state directly (the controller's launch arguments).
    void setPractice(Practice practice);
    /// Index into `practiceOptions()` of the ring button under the pointer.
    int practiceChoice() const { return m_practiceChoice; }
    /// A change of choice while the ring is open gives one alignment haptic.
    void setPracticeChoice(int choice);

    /// Reads the permissions now, then every second until `stopPolling()` or the model goes.
    void startPolling();
    /// Stops the poller; results of probes already running still arrive.
    void stopPolling();
    /// Whether the poller runs.
    bool isPolling() const;

    /// The keyboard-access node: opens the desktop's accessibility settings where there are any; the next poll
    /// reports the real state.
    void requestAccessibility();
    /// The file-manager node: opens the desktop's settings when reading the selection is denied, else probes
    /// again and publishes the answer.
    void requestFinder();
    /// The folders node: records that the folders were asked for and counts them again, or, when they were asked
    /// for before and one is still missing, opens the desktop's settings.
    void requestFolders();

    /// One key event of the guide window: advances on hello, keeps `heldKeys`, opens the practice ring on the
    /// stored shortcut on the try-it step. Never consumes the event.
    void handle(const OnboardingKeyEvent& event);
    /// Opens the practice ring (with "Pop") while the practice waits; nothing otherwise.
    void openPractice();
    /// Starts the pretend conversion while the ring is open; it is done one second later (with "Glass").
    void runPractice();

Q_SIGNALS:
    void stepChanged(morphlane::OnboardingModel::Step step);
    void accessibilityChanged(bool granted);
    void finderChanged(morphlane::FinderAccess::State state);
    void foldersGrantedChanged(int count);
    void openAtLoginChanged(bool open);
    void helloReadyChanged(bool ready);
    void heldKeysChanged(const QSet<QString>& keys);
    void advanceRequestChanged(int request);
    void practiceChanged(morphlane::OnboardingModel::Practice practice);
    void practiceChoiceChanged(int choice);
    /// Any of the three permissions was announced (`grantedCount` and `permissionsReady` may have changed).
    void permissionsChanged();

private:
    void refresh();
    void probeInBackground(bool ask, std::function<void(FinderAccess::State, int)> publish);
    void setAccessibility(bool granted);
    void setFinder(FinderAccess::State state);
    void setFoldersGranted(int count);
    Shortcut shortcut() const;
    std::chrono::steady_clock::time_point now() const;
    void play(SystemSound sound);
    Defaults& defaults() const;

    Environment m_environment;
    Step m_step = Step::hello;
    bool m_accessibility = false;
    FinderAccess::State m_finder = FinderAccess::State::notDetermined;
    int m_foldersGranted = 0;
    bool m_openAtLogin = true;
    bool m_helloReady = false;
    QSet<QString> m_heldKeys;
    int m_advanceRequest = 0;
    Practice m_practice = Practice::waiting;
    int m_practiceChoice = 0;
    QTimer* m_poller = nullptr;
    std::optional<std::chrono::steady_clock::time_point> m_armedAt;
};

} // namespace morphlane
