#pragma once

#include "EventLoopWait.h"

#include <QByteArray>
#include <QProcess>
#include <QRasterWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace morphlane::test {

/// Types keys without modifiers through a virtual keyboard of its own (wtype), e.g. {"-k", "Return"}. (wtype's
/// keymaps hold only the keys it types, and GTK then ignores the modifiers: use `controlKey` for those.)
void type(const QStringList& arguments);
/// Presses Ctrl with the key of Linux input code `evdevKey` through a virtual keyboard with a whole keymap.
void controlKey(std::uint32_t evdevKey);
/// The app id of the window sway has focused; empty when none is.
QString focusedAppId();
/// What the clipboard holds as text, as another client reads it; nothing when it is empty.
std::optional<QByteArray> clipboardText();

/// A window of this process that stands for "another application" and records the keys it gets.
class OtherWindow final : public QRasterWindow {
public:
    std::vector<int> keys;
    /// Shows it and waits until it has the focus.
    bool activate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// Thunar showing one folder; ended with the object.
class FileManagerWindow final {
public:
    explicit FileManagerWindow(const std::filesystem::path& folder);
    ~FileManagerWindow();
    /// Waits (a minute at most) until sway focuses Thunar's window.
    bool waitFocused();

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace morphlane::test
