#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>

class QLabel;
class QPainter;
class QWidget;

namespace morphlane::settingslook {

/// White at `opacity`.
QColor white(qreal opacity);
/// `color` with its opacity replaced.
QColor withOpacity(QColor color, qreal opacity);
/// The desktop's general font at `pixelSize` logical pixels and `weight`.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);
/// A label of `text` in `font` and `color`.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
/// The switch blue.
QColor switchBlue();

/// A button's label: an optional symbol (the designed symbol name, empty for none) 6 before the text.
struct ButtonLabel {
    QString text;
    QByteArray symbol;
};
/// The size of `label` in `font`: the text's advance (plus the symbol, a square of the text's cap height
/// rounded up, and the gap) by the font's height.
QSizeF labelSize(const ButtonLabel& label, const QFont& font);
/// Draws `label` centred in `rect` in `color`; a text wider than the room left is cut in the middle.
void paintLabel(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font,
                const QColor& color);
/// The label a button carries: its text and the symbol named by its "symbol" property.
ButtonLabel buttonLabel(const QWidget& button, const QString& text);

/// The keyboard focus ring of a control: a blue outline just inside `rect` (a rounded rectangle), drawn while
/// `widget` has the focus. The controls take the focus by Tab only, so a click shows no ring.
void paintFocusRing(QPainter& painter, const QWidget& widget, const QRectF& rect, qreal radius);

} // namespace morphlane::settingslook
