#pragma once

#include "platform/WindowSystem.h"

namespace morphlane::x11 {

class X11Connection;

/// Compositor detection (the owner of `_NET_WM_CM_S<screen>`), KWin's blur-behind hint and the X shape
/// extension (through Qt's window mask).
class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(X11Connection& connection);

    bool hasCompositor() override;
    void setBlurBehind(QWindow* window, bool enable) override;
    void setShapeMask(QWindow* window, const QRegion& region) override;

private:
    X11Connection& m_connection;
};

} // namespace morphlane::x11
