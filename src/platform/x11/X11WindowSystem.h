#pragma once

#include "platform/WindowSystem.h"

namespace morphlane::x11 {

class X11Connection;

/// Compositor detection (the owner of `_NET_WM_CM_S<screen>`), KWin's blur-behind hint, the X shape
/// extension (through Qt's window mask) and the XEmbed tray's colours.
class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(X11Connection& connection);

    bool hasCompositor() override;
    void setBlurBehind(QWindow* window, bool enable) override;
    void setShapeMask(QWindow* window, const QRegion& region) override;
    /// The XEmbed tray (the owner of `_NET_SYSTEM_TRAY_S<screen>`): its `_NET_SYSTEM_TRAY_COLORS` foreground,
    /// and the middle colour of the screen's pixels in a band around the docked icon (the panel behind it).
    TrayColors trayColors(const QRect& icon) override;

private:
    X11Connection& m_connection;
};

} // namespace morphlane::x11
