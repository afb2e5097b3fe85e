#pragma once

#include "CapsuleStyle.h"

class QPushButton;

namespace morphlane {

/// The style of the shortcut card's chips: the label (12.5 semibold, with the symbol named by the button's
/// "symbol" property before it) 7 above and below; black on a white capsule when `selected`, else white at 80 %
/// on white at 9 % (16 % while pressed). A chip that is not `wide` is at least 58 wide with its label centred and
/// at least 12 clear of each end; a `wide` chip is its label plus 12 on each side. Pressed, the chip shrinks
/// to 0.96 about its centre, easing out over 0.12 s. GUI thread only.
class ChipStyle final : public CapsuleStyle {
public:
    ChipStyle(bool selected, bool wide);

    /// Gives `button` a chip style (the style belongs to the button), Tab focus, and Return to press it.
    static ChipStyle* apply(QPushButton* button, bool selected, bool wide);
    /// The chip style of `button`, or null.
    static ChipStyle* of(const QWidget* button);

    bool selected() const { return m_selected; }
    bool wide() const { return m_wide; }
    /// Changes the look; the caller repaints (and re-lays out after a change of `wide`).
    void setSelected(bool selected) { m_selected = selected; }
    void setWide(bool wide) { m_wide = wide; }

    /// How far the press animation has come (0 up, 1 down).
    static qreal pressAmount(const QWidget* button);

    static QFont font();
    static constexpr qreal minimumWidth = 58;
    static constexpr qreal widePadX = 12;
    /// The least room between a label and the ends of a chip that is not wide.
    static constexpr qreal padX = 12;
    static constexpr qreal padY = 7;
    static constexpr qreal pressedScale = 0.96;

    void polish(QWidget* widget) override;

protected:
    QFont labelFont() const override { return font(); }
    QSizeF buttonSize(const QSizeF& label) const override;
    void paintButton(QPainter& painter, const QRectF& rect, const QWidget& button,
                     const settingslook::ButtonLabel& label, bool pressed) const override;

private:
    bool m_selected;
    bool m_wide;
};

} // namespace morphlane
