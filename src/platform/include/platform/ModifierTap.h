#pragma once

#include "platform/TapDetector.h"
#include "platform/TriggerBinding.h"
#include "platform/TriggerShortcut.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace morphlane {

class ActiveApplication;
class GlobalInput;

/// The global shortcut trigger: runs one action when the stored shortcut is used with a file manager in
/// front. A modifier-only shortcut is recognised as a tap (`TapDetector`) from global input events; a
/// shortcut with a key is registered as the global hot key, only while a file manager is frontmost.
/// GUI thread only. The trigger made last is `current()`.
class ModifierTap final : public QObject {
    Q_OBJECT

public:
    /// Creates the trigger on the session's platform facilities; see the other constructor.
    ModifierTap(std::function<void()> action, std::function<TriggerShortcut()> readShortcut, QObject* parent = nullptr);
    /// Creates the trigger, makes it `current()`, installs the monitor, follows every activation of an
    /// application and evaluates the hot key. `readShortcut` gives the stored shortcut each time it is needed.
    ModifierTap(std::function<void()> action, std::function<TriggerShortcut()> readShortcut, GlobalInput& input,
                ActiveApplication& activeApplication, QObject* parent = nullptr);
    /// Removes the monitor and the hot key when this is still the current trigger.
    ~ModifierTap() override;
    ModifierTap(const ModifierTap&) = delete;
    ModifierTap& operator=(const ModifierTap&) = delete;

    /// Replaces the global input monitor (after keyboard access was granted, for instance).
    void install();
    /// Re-evaluates the hot key: registered only for a key shortcut, while not paused and with a file manager
    /// in front. A registration the desktop refuses is ignored (the key then does nothing).
    void updateHotKey();
    /// To be called after every change of the stored shortcut: re-evaluates the hot key on the next turn
    /// of the event loop.
    void shortcutChanged();

    /// Follows `binding` as well, where the desktop binds the shortcut (a Wayland session): the stored shortcut is
    /// handed to it now and after every change, and the desktop's report that the shortcut was used is
    /// `requestFromDesktop()`. The platform constructor follows the session's binding.
    void followBinding(TriggerBinding& binding);
    /// The desktop's own key binding was used ("morphlane --trigger"): fires as a tap does, not while paused and
    /// only with a file manager in front (or where the desktop cannot tell what is in front).
    void requestFromDesktop();

    /// Whether the global input monitor is installed.
    bool monitorInstalled() const { return m_monitorInstalled; }

    /// The trigger made last, or null once it is gone.
    static ModifierTap* current();
    /// While paused (the shortcut recorder records) taps never arm or fire, the hot key is dropped at the
    /// next `updateHotKey()` and hot-key presses are ignored.
    static bool paused();
    static void setPaused(bool paused);

private:
    void handle(const InputEvent& event);
    void fire();

    std::function<void()> m_action;
    std::function<TriggerShortcut()> m_readShortcut;
    GlobalInput& m_input;
    ActiveApplication& m_activeApplication;
    TapDetector m_detector;
    QPointer<TriggerBinding> m_binding;
    bool m_monitorInstalled = false;
};

} // namespace morphlane
