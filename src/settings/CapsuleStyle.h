#pragma once

#include "SettingsLook.h"

#include <QProxyStyle>

namespace morphlane {

/// What the settings window's button styles share: a push button drawn entirely by the style (no frame, no
/// platform panel, no focus rectangle besides the style's own ring), its size made from its label's. GUI thread
/// only.
class CapsuleStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;

protected:
    /// The button's font.
    virtual QFont labelFont() const = 0;
    /// The button's size for a label of `label` size.
    virtual QSizeF buttonSize(const QSizeF& label) const = 0;
    /// Draws `button` in `rect` with `label`; `pressed` while the mouse holds it down.
    virtual void paintButton(QPainter& painter, const QRectF& rect, const QWidget& button,
                             const settingslook::ButtonLabel& label, bool pressed) const = 0;
};

} // namespace morphlane
