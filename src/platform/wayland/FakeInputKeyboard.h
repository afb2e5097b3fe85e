#pragma once

#include "wayland/ShortcutKeyboard.h"

struct org_kde_kwin_fake_input;

namespace morphlane::wayland {

class WaylandConnection;

/// KWin's input emulation (`org_kde_kwin_fake_input`, version 4 for keys): keys go through KWin's own keymap and
/// modifier state, as if typed on the seat's keyboard. KWin offers the protocol only to a program whose desktop
/// entry names it in `X-KDE-Wayland-Interfaces` and whose `Exec` is this very executable, by absolute path.
class FakeInputKeyboard final : public ShortcutKeyboard {
public:
    explicit FakeInputKeyboard(WaylandConnection& connection);
    ~FakeInputKeyboard() override;
    FakeInputKeyboard(const FakeInputKeyboard&) = delete;
    FakeInputKeyboard& operator=(const FakeInputKeyboard&) = delete;

    bool isValid() const override;
    void sendControlShortcut(std::uint32_t evdevKey) override;

private:
    WaylandConnection& m_connection;
    org_kde_kwin_fake_input* m_input = nullptr;
};

} // namespace morphlane::wayland
