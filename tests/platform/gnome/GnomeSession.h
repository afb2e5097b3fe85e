#pragma once

#include <QImage>
#include <QJsonValue>
#include <QProcess>
#include <QRect>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace morphlane::test {

/// Starts the keyboard of Mutter's remote-desktop interface (a session held by this process) and waits until keys
/// from it reach a window; false when they never do.
bool startKeyboard();
/// Presses the keys of Linux input codes `evdevKeys` in order and lets them go in reverse, as a person does,
/// through Mutter's remote-desktop keyboard.
void pressKeys(std::initializer_list<std::uint32_t> evdevKeys);

/// Moves the pointer to `target` (the monitor's coordinates) and clicks its left button there, through Mutter's
/// remote-desktop interface.
void clickAt(QPoint target);
/// The value of GNOME Shell's JavaScript `expression` (as JSON gives it); nothing when the shell refuses or fails.
std::optional<QJsonValue> shellEval(const QString& expression);

/// One window the shell shows.
struct ShellWindow {
    QString wmClass;
    QString title;
    QRect frame;
    bool focused = false;
};
/// The windows of the workspace, bottom to top.
std::vector<ShellWindow> shellWindows();
/// The WM class of the window that has the focus; empty when none has.
QString focusedWindowClass();
/// The monitor's area.
QRect monitorArea();
/// What the monitor shows now, as the shell composes it; a null image when the shell refuses.
QImage screenshot();

/// Nautilus showing one folder in a window of its own; ended with the object.
class NautilusWindow final {
public:
    /// Shows `folder`, or with `selected` (items of one folder) that folder with those items selected.
    explicit NautilusWindow(const std::filesystem::path& folder,
                            const std::vector<std::filesystem::path>& selected = {});
    ~NautilusWindow();
    /// Waits (a minute at most) until its window has the focus.
    bool waitFocused();
    /// Selects every item with Ctrl+A, the view given the keyboard first, as a click would: a letter opens the
    /// search, Escape closes it again and leaves the view focused. (Under load the search may open late: ask
    /// again until the selection shows.)
    void selectAll();

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace morphlane::test
