#pragma once

#include "EventLoopWait.h"
#include "GestureSupport.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRasterWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct zwlr_virtual_pointer_v1;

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

/// What sway shows on its output now, overlays included, in device pixels (grim); with the pointer's picture too
/// when `withCursor`.
QImage screenshot(bool withCursor = false);
/// Waits until two screenshots a moment apart are alike (animations at rest); the last one.
QImage screenAtRest();
/// Writes a small picture (PNG) at `file`.
bool writePicture(const std::filesystem::path& file);
/// Gives Thunar these preferences (xfconf `<property>` elements of its channel) for its next start.
void setThunarPreferences(const std::string& properties);

/// A pointer device of its own on sway's seat (`zwlr_virtual_pointer_v1`): the seat has a pointer while it lives.
/// Positions are in sway's layout (logical pixels).
class VirtualPointer final {
public:
    VirtualPointer();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool isValid() const { return m_pointer != nullptr; }
    /// Moves the pointer to `at` on a layout of `layout` (the output's logical size).
    void moveTo(QPoint at, QSize layout);
    /// Presses and releases the left button where the pointer is.
    void click();

private:
    void send();
    wl_display* m_display = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
};

/// The real program running in the session, its guide done, the trigger bound in sway's configuration as a user
/// binds it (a modifier-only tap of Shift+Control) and its drop window closed. Ended with the object.
class RunningMorphlane final {
public:
    RunningMorphlane();
    ~RunningMorphlane();
    /// Taps the bound trigger.
    static void tap();
    /// Windows of the program that sway shows now (an overlay is none).
    static int windows();

private:
    QProcess m_process;
};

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
