#pragma once

#include "platform/FinderSelection.h"
#include "quick/QuickConvertModel.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWidget;

namespace morphlane {

class ModifierTap;
class PanelFade;
class QuickPanel;

/// Owns the quick panel: a borderless window above every other that opens at the pointer without activating the
/// application, shows the ring of choices or a one-line message over the one `QuickConvertModel`, takes the
/// keyboard while it is shown and fades out when it closes. Start-up calls `start()`; the shortcut trigger calls
/// `showForFinderSelection()`; files opened with the application and the file manager's actions call `show` and
/// `shrink`. It also waits for keyboard access after start-up and then shows the ready message. GUI thread only.
class QuickConvertController final : public QObject {
    Q_OBJECT

public:
    using Paths = std::vector<std::filesystem::path>;

    /// What the controller asks of the rest of the application. Each empty member stands for the session's own
    /// answer: keyboard access from the platform, "onboardingComplete" from the settings, the file manager's
    /// selection; the guide's two members stand for a guide that does not exist (never shown, never visible).
    struct Environment {
        std::function<bool()> trusted;
        std::function<bool()> onboardingComplete;
        std::function<void()> showOnboarding;
        std::function<bool()> onboardingVisible;
        std::function<FinderSelection::Result()> fetchSelection;
    };

    /// Every 1.5 s the controller checks whether keyboard access was granted.
    static constexpr int trustPollMs = 1500;
    /// The ready message closes itself after 2.5 s.
    static constexpr int readyCloseMs = 2500;
    /// Fading in and out.
    static constexpr int fadeMs = 120;

    /// The one controller of the application, made on first use.
    static QuickConvertController& shared();

    explicit QuickConvertController(Environment environment = {}, QObject* parent = nullptr);
    ~QuickConvertController() override;
    QuickConvertController(const QuickConvertController&) = delete;
    QuickConvertController& operator=(const QuickConvertController&) = delete;

    /// Makes the shortcut trigger, then opens the guide while onboarding is incomplete, shows the ready message
    /// when keyboard access is granted, or else the message asking for it while waiting for the grant.
    void start();
    /// The trigger's action: the panel on the file manager's selection, or the message saying why there is none.
    void showForFinderSelection();
    /// The panel on `urls` (folders become the files beneath them); the no-selection message when empty.
    void show(const Paths& urls);
    /// As `show`, then starts shrinking at once when the panel offers it.
    void shrink(const Paths& urls);
    /// The ready message (or the one asking for keyboard access), unless the panel is visible; the guide instead
    /// while onboarding is incomplete.
    void showReadyIfHidden();
    /// Fades the panel out and gives the keyboard back; a running conversion goes on.
    void close();
    /// The panel lost the keyboard (a click elsewhere): it closes, unless a conversion runs; then it only gives
    /// the keyboard back.
    void windowDidResignKey();

    QuickConvertModel& model() { return *m_model; }
    /// The shortcut trigger, once `start()` made it.
    ModifierTap* trigger() const;
    /// The panel's window, once it was first shown.
    QWidget* panel() const;
    /// Whether the panel is on screen and not fading out.
    bool isPanelVisible() const;
    /// The guide's handlers, for the onboarding window once it exists.
    void setOnboarding(std::function<void()> show, std::function<bool()> visible);

private:
    bool trusted() const;
    bool onboardingComplete() const;
    void showOnboarding();
    void present();
    void makePanel();
    void place();
    /// Whether the panel's window covers the screen (Wayland without an overlay surface).
    bool coversScreen() const;
    void waitForTrust();
    void installKeyMonitor();
    void removeKeyMonitor();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void pointerPressed();
    void fadeTo(double opacity);
    void firstFrameShown();
    /// Ends the fetch of the selection shown (the clipboard goes back), once, after this turn of the event loop.
    void giveBackSelection();

    Environment m_environment;
    QuickPanel* m_panel = nullptr;
    bool m_keyMonitor = false;
    bool m_closing = false;
    std::unique_ptr<QuickConvertModel> m_model;
    QPointer<ModifierTap> m_trigger;
    QTimer* m_trustPoller = nullptr;
    PanelFade* m_fade = nullptr;
    /// The selection shown came from the file manager, whose fetch still holds what it borrowed.
    bool m_selectionBorrowed = false;
};

} // namespace morphlane
