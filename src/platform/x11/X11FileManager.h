#pragma once

#include "platform/FileManager.h"

#include <chrono>

namespace morphlane::x11 {

class X11Connection;
class X11ActiveApplication;

/// The file manager on X11. The selection is read the way a user would copy it: the frontmost file manager
/// gets the copy shortcut through XTest (held modifiers released first), the copied `text/uri-list` or
/// `x-special/gnome-copied-files` is read from the clipboard, and the clipboard then gets back everything
/// it held before. Results are shown with `org.freedesktop.FileManager1.ShowItems`.
class X11FileManager final : public FileManager {
public:
    /// How long the file manager has to answer the copy shortcut.
    static constexpr std::chrono::milliseconds defaultAnswerTime{1500};

    X11FileManager(X11Connection& connection, X11ActiveApplication& activeApplication);

    Selection fetchSelection() override;
    bool showItems(const std::vector<std::filesystem::path>& items) override;

    /// Whether the server offers XTest (without it the selection cannot be read).
    bool hasXTest() const { return m_xtest; }
    void setAnswerTime(std::chrono::milliseconds time) { m_answerTime = time; }

private:
    void releaseHeldModifiers();
    void sendCopyShortcut();

    X11Connection& m_connection;
    X11ActiveApplication& m_activeApplication;
    bool m_xtest = false;
    bool m_fetching = false;
    std::chrono::milliseconds m_answerTime = defaultAnswerTime;
};

} // namespace morphlane::x11
