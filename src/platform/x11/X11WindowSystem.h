#pragma once

#include "platform/WindowSystem.h"
#include "x11/X11QtConnection.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <memory>
#include <vector>

namespace morphlane::x11 {

class X11Connection;

/// Compositor detection (the owner of `_NET_WM_CM_S<screen>`, followed through XFixes selection events once
/// asked, so that a showing does not wait for the server), KWin's blur-behind hint, the X shape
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
    /// The answer to `askPointer` when one is due, otherwise Qt's own (which waits for the server).
    QPoint pointerPosition() override;
    /// Asks the server where the pointer is without waiting; the next `pointerPosition` takes the answer.
    void askPointer() { m_pointer.ask(); }
    /// Drops an answer that no showing took.
    void forgetPointer() { m_pointer.forget(); }
    /// Takes XInput 2's plain enter events of `window` from Qt's queue and hands them to the window itself, which
    /// is what Qt does with them, less its `XIQueryDevice` for each scrolling device.
    void enterWithoutDeviceQuery(QWindow* window) override;
    /// Paints nothing over the whole of `widget`'s backing store while the window is hidden: Qt's shared-memory
    /// backing store waits for the server (a round trip) before a paint over pixels it has put since it last
    /// asked, which otherwise falls on the next showing's first frame.
    void settleFrames(QWidget* widget) override;

private:
    X11Connection& m_connection;
    unsigned long m_compositorAtom = 0;
    int m_xfixesEventBase = -1;
    /// The compositor's presence as the owner events tell it; unknown until first asked.
    int m_compositor = -1;
    PointerQuery m_pointer;

    class EnterFilter final : public QAbstractNativeEventFilter {
    public:
        explicit EnterFilter(int xiOpcode)
            : m_xiOpcode(xiOpcode)
        {
        }
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
        std::vector<QPointer<QWindow>> windows;

    private:
        int m_xiOpcode;
    };
    std::unique_ptr<EnterFilter> m_enterFilter;
};

} // namespace morphlane::x11
