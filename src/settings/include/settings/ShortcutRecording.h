#pragma once

#include "app/Shortcut.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace morphlane {

/// Records a new trigger shortcut from the keys pressed in one window. While it records, every key press and
/// release that window receives is taken (nothing else in the window sees it) and the global trigger is paused
/// (no taps, no hot key). A key with modifiers that `Shortcut::problem` accepts, or a tap of at least two
/// modifiers that is not Shift alone, is handed to the callback and ends the recording; a rejected attempt shows
/// its message and recording goes on from scratch; Escape alone cancels. Keys pressed in other windows or
/// applications are not seen. GUI thread only.
class ShortcutRecording final : public QObject {
    Q_OBJECT

public:
    /// A recorder of the key events of the window `scope` is in at the time (that window and its widgets).
    explicit ShortcutRecording(QWidget* scope, QObject* parent = nullptr);
    /// Stops recording, which resumes the trigger.
    ~ShortcutRecording() override;
    ShortcutRecording(const ShortcutRecording&) = delete;
    ShortcutRecording& operator=(const ShortcutRecording&) = delete;

    bool recording() const { return m_recording; }
    /// The modifiers held now while recording, as keycaps ("Super", "Alt", "Shift", "Ctrl" in that order).
    const QStringList& liveKeys() const { return m_liveKeys; }
    /// The last validation message; it stays after a recording ends, until the next start, Escape alone or an
    /// accepted shortcut.
    const std::optional<QString>& message() const { return m_message; }

    /// Starts recording (again): clears the message and the attempt, pauses the trigger (its hot key is
    /// released at once) and starts taking the window's key events. `done` receives an accepted shortcut,
    /// before the recording stops.
    void start(std::function<void(const Shortcut&)> done);
    /// Stops taking key events and resumes the trigger (its hot key is evaluated again at once); the message
    /// stays. Safe when not recording.
    void stop();

    /// One key press or release (modifier keys included) while recording; other events and calls while not
    /// recording are ignored.
    void handle(const QKeyEvent& event);

    /// The message of a tap of fewer than two modifiers, or of Shift alone.
    static QString tapMessage();
    /// The message of a tap of modifiers alone where the desktop needs a key.
    static QString keyNeededMessage();

    /// Where the desktop binds only shortcuts with a key, a tap of modifiers alone is rejected with
    /// `keyNeededMessage()` and recording goes on. Off by default.
    void setKeyRequired(bool required) { m_keyRequired = required; }

Q_SIGNALS:
    /// Something shown changed: recording, the live keys or the message.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyDown(const QKeyEvent& event, std::uint64_t flags);
    void modifiersChanged(std::uint64_t flags);
    void resetAttempt();

    QPointer<QWidget> m_scope;
    bool m_recording = false;
    QStringList m_liveKeys;
    std::optional<QString> m_message;
    bool m_monitorInstalled = false;
    std::uint64_t m_peak = 0;
    bool m_keyRequired = false;
    std::function<void(const Shortcut&)> m_done;
};

} // namespace morphlane
