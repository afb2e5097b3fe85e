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

/// Starts the keyboard and the pointer of Mutter's remote-desktop interface (a session held by this process) and
/// waits until keys and pointer motion from them reach a window; false when they never do.
bool startInput();
/// Presses the keys of Linux input codes `evdevKeys` in order and lets them go in reverse, as a person does,
/// through Mutter's remote-desktop keyboard.
void pressKeys(std::initializer_list<std::uint32_t> evdevKeys);

/// Moves the pointer to `target` (the monitor's coordinates) through Mutter's remote-desktop interface.
void movePointerTo(QPoint target);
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

/// The selection the accessibility tree gives for the window in front; empty when it gives none. (Polling through
/// `FinderSelection::fetch` instead would ask the desktop for the keyboard whenever the tree is not ready yet.)
std::vector<std::filesystem::path> treeSelection();

/// The WM class of the real program's windows.
inline const QString morphlaneClass = QStringLiteral("morphlane");
/// The windows of the program `morphlane` that the shell shows now.
std::vector<ShellWindow> morphlaneWindows();
/// Starts the real program (`startMorphlane`) and closes the windows it opens at start (without a tray, the drop
/// window), so that the file manager opened next is the one in front.
void startMorphlaneWithoutWindows(QProcess& morphlane);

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
