#pragma once

#include "onboarding/OnboardingModel.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace morphlane {

class Defaults;
class LoginItem;
class OnboardingKeyFilter;

/// Owns the first-run guide: one dark 720 × 520 window over a fresh `OnboardingModel`, with the key filter that
/// feeds the model. `show()` opens it (applying the launch arguments "--onboarding-step=N" and "--practice=open" /
/// "--practice=done" to each newly built guide) or brings it forward; the finale's primary button finishes it:
/// "onboardingComplete" is recorded, the login-item choice goes to the XDG autostart entry, and the window shrinks
/// into the tray icon (or the screen's top-right corner when the tray does not say where the icon is). Closing the
/// window counts as completion only while keyboard access is granted. Window, model and filter live and die
/// together with one showing. GUI thread only.
class OnboardingController final : public QObject {
    Q_OBJECT

public:
    /// What the controller asks of the session. Each empty member stands for the session's own answer: the
    /// process's arguments, keyboard access from the platform, the application's settings file, the XDG autostart
    /// entry, the platform's sounds; `trayIcon` empty means the tray does not say where its icon is. `model` is
    /// handed to every model the controller makes.
    struct Environment {
        std::function<QStringList()> arguments;
        std::function<bool()> trusted;
        Defaults* defaults = nullptr;
        std::function<std::unique_ptr<LoginItem>()> loginItem;
        std::function<std::optional<QRect>()> trayIcon;
        std::function<void(SystemSound)> play;
        OnboardingModel::Environment model;
    };

    /// The settings key that records that the guide is done.
    static inline const QString completeKey = QStringLiteral("onboardingComplete");
    /// The window shrinks into the tray in 0.55 s.
    static constexpr int shrinkMs = 550;

    /// The one controller of the application, made on first use.
    static OnboardingController& shared();

    /// A controller over the session's own facilities.
    explicit OnboardingController(QObject* parent = nullptr);
    explicit OnboardingController(Environment environment, QObject* parent = nullptr);
    ~OnboardingController() override;
    OnboardingController(const OnboardingController&) = delete;
    OnboardingController& operator=(const OnboardingController&) = delete;

    /// Opens the guide on a new model (hello, unless the launch arguments say otherwise), or, when it is open,
    /// re-reads the permissions and brings the window forward without changing its step or practice.
    void show();
    /// The guide window while it exists.
    QWidget* window() const;
    /// The model of the open guide.
    OnboardingModel* model() const { return m_model; }
    /// Whether the guide window is on screen.
    bool isVisible() const;
    /// Where the tray shows the application's icon (global coordinates), asked at each finish.
    void setTrayIcon(std::function<std::optional<QRect>()> trayIcon);

    /// Applies the launch arguments to a new model, in order, later ones overriding earlier ones: a step of 0 to 4
    /// after "--onboarding-step=" (a decimal number with an optional sign; anything else is ignored), and
    /// "--practice=open" or "--practice=done".
    static void applyLaunchArguments(const QStringList& arguments, OnboardingModel& model);
    /// The rectangle the window shrinks into: 36 × 22 centred on the tray icon, or on the top-right corner of
    /// `screen` (its available area) when the icon's place is unknown.
    static QRect shrinkTarget(const std::optional<QRect>& trayIcon, const QRect& screen);

Q_SIGNALS:
    /// The guide window closed (finished or closed by the user).
    void closed();

private:
    void build();
    void finish();
    void windowClosed();
    void applyLoginItem();

    Environment m_environment;
    QPointer<QWidget> m_window;
    QPointer<OnboardingModel> m_model;
    QPointer<OnboardingKeyFilter> m_keyFilter;
};

} // namespace morphlane
