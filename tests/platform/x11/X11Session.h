#pragma once

#include "EventLoopWait.h"

#include <QProcess>
#include <QRasterWindow>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morphlane::test {

/// Sends key presses and releases through XTest (xdotool), e.g. {"keydown", "shift", "keyup", "shift"}.
void xdotool(const QStringList& arguments);

/// The modifiers the server holds down or latched now: what the user's next key would carry (all bits when the
/// server cannot be asked).
unsigned modifiersInEffect();

/// A window of this process that stands for "another application" and records the keys it gets.
class OtherWindow final : public QRasterWindow {
public:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Key> keys;

    /// Shows it and waits until it is the active window.
    bool activate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// A real file manager (Thunar unless told otherwise) showing one folder; ended with the object.
class FileManagerWindow final {
public:
    explicit FileManagerWindow(const std::filesystem::path& folder, const QString& program = QStringLiteral("Thunar"));
    ~FileManagerWindow();
    FileManagerWindow(const FileManagerWindow&) = delete;
    FileManagerWindow& operator=(const FileManagerWindow&) = delete;

    /// Waits until a file manager window is frontmost.
    bool waitFrontmost();
    /// Makes its window active again and waits for it.
    bool activate();
    /// Its process's id.
    qint64 processId() const;

private:
    std::unique_ptr<QProcess> m_process;
};

/// Whether a file manager is frontmost, as the platform layer sees it.
bool fileManagerFrontmost();
/// The number of visible windows whose WM_CLASS matches `className`.
int windowCount(const QString& className);

} // namespace morphlane::test
