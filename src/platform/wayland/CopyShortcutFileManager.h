#pragma once

#include "platform/FileManager.h"

#include <chrono>
#include <memory>

namespace morphlane {
class ActiveApplication;
}

namespace morphlane::wayland {

class DataControlClipboard;
class ShortcutKeyboard;
class WaylandConnection;

/// The file manager on wlroots compositors and KWin, read the way a user would copy the selection: the frontmost
/// file manager gets Ctrl+C from our keyboard (a virtual keyboard on wlroots, KWin's fake input), the copied
/// `text/uri-list` (else `x-special/gnome-copied-files`) is read through data control, and the clipboard then gets back
/// every format it held before (or is emptied again). Nothing is sent unless a file manager is in front. Results are
/// shown with `org.freedesktop.FileManager1.ShowItems`.
class CopyShortcutFileManager final : public FileManager {
public:
    /// How long the file manager has to answer the copy shortcut.
    static constexpr std::chrono::milliseconds defaultAnswerTime{1500};

    /// Keys through `keyboard` (the virtual keyboard where the compositor offers one, else KWin's fake input).
    CopyShortcutFileManager(WaylandConnection& connection, ActiveApplication& activeApplication,
                            std::unique_ptr<ShortcutKeyboard> keyboard);
    ~CopyShortcutFileManager() override;

    /// Whether the compositor gave us both the keyboard and data control (without them the selection
    /// cannot be read).
    bool isUsable() const;

    Selection fetchSelection() override;
    bool showItems(const std::vector<std::filesystem::path>& items) override;

    void setAnswerTime(std::chrono::milliseconds time) { m_answerTime = time; }

private:
    ActiveApplication& m_activeApplication;
    std::unique_ptr<ShortcutKeyboard> m_keyboard;
    std::unique_ptr<DataControlClipboard> m_clipboard;
    bool m_fetching = false;
    std::chrono::milliseconds m_answerTime = defaultAnswerTime;
};

} // namespace morphlane::wayland
