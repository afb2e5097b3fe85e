#pragma once

#include <QProxyStyle>

class QPushButton;

namespace morphlane {

/// The style of the settings window's secondary buttons: the label (12 medium, white at 85 %, with the symbol named
/// by the button's "symbol" property before it) padded 11 left and right and 6 above and below, on a capsule of
/// white at 9 %, 16 % while pressed. No scaling, no animation. A label wider than the button is cut in the middle.
/// GUI thread only.
class SoftButtonStyle final : public QProxyStyle {
public:
    SoftButtonStyle();

    /// Gives `button` this style (the style belongs to the button), Tab focus, and Return to press it.
    static void apply(QPushButton* button);

    static QFont labelFont();
    static constexpr qreal padX = 11;
    static constexpr qreal padY = 6;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
};

} // namespace morphlane
