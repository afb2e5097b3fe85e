#pragma once

#include "platform/ActiveApplication.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QLocalSocket;

namespace morphlane::wayland {

/// sway's IPC socket (`SWAYSOCK`): "i3-ipc", a 32-bit length and a 32-bit type in the machine's byte order,
/// then a JSON payload, both ways.
namespace SwayIpc {

inline constexpr std::uint32_t runCommand = 0;
inline constexpr std::uint32_t subscribe = 2;
inline constexpr std::uint32_t getTree = 4;
/// Events carry this bit in their type; "window" events are event 3.
inline constexpr std::uint32_t eventBit = 0x80000000u;
inline constexpr std::uint32_t windowEvent = eventBit | 3;

/// One message as it travels.
QByteArray encode(std::uint32_t type, const QByteArray& payload);

/// One message read back.
struct Message {
    std::uint32_t type = 0;
    QByteArray payload;
};

/// Takes the first whole message off the front of `buffer`; nothing while it is incomplete. A buffer that
/// does not start with the magic is cleared and gives nothing. Pure.
std::optional<Message> take(QByteArray& buffer);

/// The window that has the focus in a `get_tree` answer: its Wayland app id, else (an X11 window) its
/// WM_CLASS instance and class. Nothing when no window has the focus. Pure.
struct FocusedWindow {
    QString appId;
    QString instance;
    QString windowClass;
};
std::optional<FocusedWindow> focusedWindow(const QJsonObject& tree);

/// Sends one request on a connection of its own and waits (at most `timeoutMs`) for the answer; nothing when
/// sway cannot be reached at `socketPath` or does not answer.
std::optional<QByteArray> request(const QString& socketPath, std::uint32_t type, const QByteArray& payload,
                                  int timeoutMs = 1000);

} // namespace SwayIpc

/// The frontmost application under sway: the focused node of sway's tree and its app id (or, for an X11
/// window, its WM_CLASS). Changes of the focus arrive as sway's "window" events on a subscription.
class SwayActiveApplication final : public QObject, public ActiveApplication {
    Q_OBJECT

public:
    /// Talks to the sway of `socketPath`.
    explicit SwayActiveApplication(QString socketPath, QObject* parent = nullptr);
    ~SwayActiveApplication() override;

    /// The sway socket named by `SWAYSOCK`; empty when sway is not the compositor.
    static QString socketFromEnvironment();

    bool isFileManagerFrontmost() override;
    void addActivationObserver(std::function<void()> changed) override;

private:
    void subscribeToFocus();
    void readEvents();

    QString m_socketPath;
    QLocalSocket* m_events = nullptr;
    QByteArray m_buffer;
    std::vector<std::function<void()>> m_observers;
};

} // namespace morphlane::wayland
