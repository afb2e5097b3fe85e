#pragma once

#include "platform/FileManager.h"

#include <chrono>
#include <memory>

namespace morphlane {
class ActiveApplication;
class ClipboardAccess;
} // namespace morphlane

namespace morphlane::wayland {

class ShortcutKeyboard;

/// The file manager in a Wayland session, read the way a user would copy the selection: the frontmost file manager
/// gets Ctrl+C from our keyboard (a virtual keyboard on wlroots, KWin's fake input, the RemoteDesktop portal's on
/// GNOME), the copied `text/uri-list` (else `x-special/gnome-copied-files`) is read from the clipboard (data control
/// on wlroots and KWin, XWayland's CLIPBOARD on GNOME), and the clipboard then gets back every format it held before
/// (or is emptied again). Nothing is sent unless a file manager is in front; a keyboard the user refuses gives "not
/// permitted". Results are shown with `org.freedesktop.FileManager1.ShowItems`.
class CopyShortcutFileManager final : public FileManager {
public:
    /// How long the file manager has to answer the copy shortcut.
    static constexpr std::chrono::milliseconds defaultAnswerTime{1500};

    /// How long the user has to answer the desktop's question whether our keyboard may type.
    static constexpr std::chrono::seconds defaultAccessTime{120};
    /// How long the file manager has to get the focus back after the desktop's question.
    static constexpr std::chrono::seconds refocusTime{3};

    /// Keys through `keyboard`, the clipboard through `clipboard`.
    CopyShortcutFileManager(ActiveApplication& activeApplication, std::unique_ptr<ShortcutKeyboard> keyboard,
                            std::unique_ptr<ClipboardAccess> clipboard);
    ~CopyShortcutFileManager() override;

    /// Whether the compositor gave us (or may give us, when asked) both the keyboard and the clipboard (without
    /// them the selection cannot be read).
    bool isUsable() const;

    Selection fetchSelection() override;
    bool canAskForAccess() const override;
    void askForAccess() override;
    bool showItems(const std::vector<std::filesystem::path>& items) override;

    void setAnswerTime(std::chrono::milliseconds time) { m_answerTime = time; }

private:
    enum class Access { granted, refused, elsewhere };
    // Asks the keyboard for access and waits for the answer (refused also when not answered in time); after a
    // question the desktop asked, also until the file manager has the focus again (elsewhere when it does not).
    Access waitForAccess();

    ActiveApplication& m_activeApplication;
    std::unique_ptr<ShortcutKeyboard> m_keyboard;
    std::unique_ptr<ClipboardAccess> m_clipboard;
    bool m_fetching = false;
    std::chrono::milliseconds m_answerTime = defaultAnswerTime;
};

} // namespace morphlane::wayland
