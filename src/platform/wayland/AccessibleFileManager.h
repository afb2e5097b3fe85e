#pragma once

#include "platform/FileManager.h"

#include <functional>
#include <memory>

namespace morphlane::wayland {

/// The file manager in a Wayland session: the selection is read from the accessibility tree where the file
/// manager gives full paths there (no key is sent, the clipboard is not touched); otherwise through `copying`
/// (the copy shortcut, where the compositor allows it). Without either the selection is "not permitted".
/// Results are shown with `org.freedesktop.FileManager1.ShowItems`. GUI thread only.
class AccessibleFileManager final : public FileManager {
public:
    /// `copying` may be null (the compositor offers no virtual keyboard or no clipboard access).
    explicit AccessibleFileManager(std::unique_ptr<FileManager> copying);
    ~AccessibleFileManager() override;

    /// The copy path that comes later (once what it needs is reachable).
    void setCopying(std::unique_ptr<FileManager> copying);

    Selection fetchSelection() override;
    bool canAskForAccess() const override { return m_copying && m_copying->canAskForAccess(); }
    void askForAccess() override;
    bool showItems(const std::vector<std::filesystem::path>& items) override;

    /// Asks the session bus, without waiting, whether it names an accessibility bus; `answer` gets the reply on
    /// the GUI thread (false when there is none).
    static void probeAccessibilityBus(std::function<void(bool reachable)> answer);

private:
    std::unique_ptr<FileManager> m_copying;
};

} // namespace morphlane::wayland
