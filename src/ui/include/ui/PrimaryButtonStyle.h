#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace morphlane {

/// The style of primary buttons: the label on a capsule that contrasts with the window (white with a black label
/// in a dark window, black with a white label in a light one; the window's scheme is read from the button's
/// palette), at 35 % while disabled, 85 % while pressed, scaled to 0.97 about its centre while pressed; the press
/// animates with an ease-out of 0.12 s. The style sets no font and no padding: the caller styles the label.
/// GUI thread only.
class PrimaryButtonStyle final : public QProxyStyle {
public:
    PrimaryButtonStyle();

    /// Gives `button` this style; the style belongs to the button.
    static void apply(QAbstractButton* button);

    /// How far the button's press animation has come (0 up, 1 down).
    static qreal pressAmount(const QWidget* button);

    /// Paints a primary button in `rect` with the painter's font, for views that draw buttons themselves.
    static void paint(QPainter& painter, const QRectF& rect, const QString& label, bool enabled, qreal pressed,
                      bool darkScheme);

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
};

} // namespace morphlane
