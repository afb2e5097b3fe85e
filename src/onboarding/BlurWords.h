#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace morphlane {

/// A line of text revealed word by word: word i fades in, sharpens from a blur of 12 and rises a quarter of the
/// font size into place over 0.55 s, starting at `at` + `gap` · i (scene seconds). The words stand in one row,
/// 0.24 · size apart, never wrapped. Each word is drawn from a picture made once per blur step and kept, so a
/// reveal costs no blur per frame. Drawn in white, at the painter's opacity. GUI thread only.
struct BlurWords {
    QString text;
    double at = 0;
    double size = 17;
    bool serif = false;
    double gap = 0.12;

    /// The font of the words: the general font in bold with kerning −0.035 · size, or the serif design in italic
    /// at 1.06 · size.
    QFont font() const;
    /// The row's ideal size.
    QSizeF rowSize() const;
    /// Draws the row at scene time `t`, centred on `centre`.
    void paint(QPainter& painter, QPointF centre, double t) const;
};

/// Draws `top` above `bottom` (each centred horizontally on `centre.x()`), the pair centred vertically on
/// `centre.y()`, `spacing` apart.
void paintWordStack(QPainter& painter, QPointF centre, double spacing, const BlurWords& top, const BlurWords& bottom,
                    double t);
/// Draws `left` and `right` side by side, `spacing` apart, the pair centred on `centre`.
void paintWordRow(QPainter& painter, QPointF centre, double spacing, const BlurWords& left, const BlurWords& right,
                  double t);

} // namespace morphlane
