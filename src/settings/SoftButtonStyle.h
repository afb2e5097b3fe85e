#pragma once

#include "CapsuleStyle.h"

class QPushButton;

namespace morphlane {

/// The style of the settings window's secondary buttons: the label (12 medium, white at 85 %, with the symbol named
/// by the button's "symbol" property before it) padded 11 left and right and 6 above and below, on a capsule of
/// white at 9 %, 16 % while pressed. No scaling, no animation. A label wider than the button is cut in the middle.
/// GUI thread only.
class SoftButtonStyle final : public CapsuleStyle {
public:
    /// Gives `button` this style (the style belongs to the button), Tab focus, and Return to press it.
    static void apply(QPushButton* button);

    static QFont font();
    static constexpr qreal padX = 11;
    static constexpr qreal padY = 6;

protected:
    QFont labelFont() const override { return font(); }
    QSizeF buttonSize(const QSizeF& label) const override;
    void paintButton(QPainter& painter, const QRectF& rect, const QWidget& button,
                     const settingslook::ButtonLabel& label, bool pressed) const override;
};

} // namespace morphlane
