#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace morphlane::wayland {
class WaylandConnection;
}

namespace morphlane::test {

/// Dolphin showing one folder; ended with the object.
class Dolphin final {
public:
    explicit Dolphin(const std::filesystem::path& folder);
    ~Dolphin();
    Dolphin(const Dolphin&) = delete;
    Dolphin& operator=(const Dolphin&) = delete;
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

/// What the clipboard holds as text, as another client reads it; nothing when it is empty.
std::optional<QByteArray> clipboardText();

/// This process's own connection, whose input emulation stands for the user's keyboard and pointer.
wayland::WaylandConnection& userConnection();
/// Presses Ctrl with the key of Linux input code `evdevKey`, as KWin's input emulation types it.
void controlKey(std::uint32_t evdevKey);
/// Presses (or releases) keys of Linux input codes `keys` and leaves them so, as a user holding them does.
void holdKeys(std::initializer_list<std::uint32_t> keys, bool down);
/// Presses and lets go the key of Linux input code `evdevKey`.
void pressKey(std::uint32_t evdevKey);
/// Moves KWin's pointer to `at` (screen coordinates); whether KWin took the request.
bool movePointer(QPoint at);

/// A KWin script (JavaScript) run in the session while the object lives.
class KWinScript final {
public:
    explicit KWinScript(const QByteArray& code);
    ~KWinScript();
    KWinScript(const KWinScript&) = delete;
    KWinScript& operator=(const KWinScript&) = delete;
    bool isRunning() const { return m_running; }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_name;
    bool m_running = false;
};

/// Whether a screenshot shows the pointer: KWin then draws its current cursor picture over the screen, at the
/// picture's own device pixels, its hot spot at the pointer.
enum class Pointer { LeftOut, Drawn };

/// What KWin shows on its screen now, overlays included, in device pixels (KWin's own screenshot interface, which
/// KWin grants this program through the desktop entry run-under-kwin.sh writes). Null when KWin refuses; `error`
/// then says why.
QImage screenshot(QString* error = nullptr, Pointer pointer = Pointer::LeftOut);
/// Waits until two screenshots a moment apart are alike (animations at rest); the last one.
QImage screenAtRest(Pointer pointer = Pointer::LeftOut);

} // namespace morphlane::test
