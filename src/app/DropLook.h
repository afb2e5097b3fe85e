#pragma once

#include "app/Shortcut.h"
#include "ui/KeycapLine.h"

#include <QPointF>
#include <QRectF>
#include <QString>

namespace morphlane {

/// Pure geometry and timing of the drop window, in logical pixels (y grows downwards). No display is needed.
namespace droplook {

inline constexpr qreal windowWidth = 520;
inline constexpr qreal windowHeight = 400;

/// The damped spring that carries the drop target's highlight from 0 (idle) to 1 (a drag is over the window),
/// response 0.35 s and damping fraction 0.7; it overshoots a little.
struct Spring {
    qreal value = 0;
    qreal velocity = 0;
    qreal target = 0;

    /// Advances the spring by `seconds`.
    void step(qreal seconds);
    /// Whether it has come to rest on its target (within a thousandth).
    bool settled() const;
};

/// Linear blend from `idle` (progress 0) to `targeted` (progress 1); progress may overshoot.
inline qreal mix(qreal idle, qreal targeted, qreal progress)
{
    return idle + (targeted - idle) * progress;
}

/// The card: the width of the window less 22 on each side, from 40 below the top to the space the hint row
/// and the 18-point gap leave, before it is scaled about its centre.
QRectF cardRect(qreal hintRowHeight);
inline constexpr qreal cardCornerRadius = 22;
/// The hint row's height when its sentence and keycaps share one line.
inline constexpr qreal hintRowHeight = 30;
/// Height of the hint's keycaps, and the room between them and between the sentence and the first one.
inline constexpr qreal hintCapSize = 26;
inline constexpr qreal hintSpacing = 8;

/// The hint row for a sentence of `textSize` and the shortcut's `keys`, in the window's width less 22 on each
/// side (origin at the row's top left): one centred line when the sentence and the keycaps fit side by side,
/// else the keycaps centred on a line under the sentence.
look::KeycapLineLayout hintLine(QSizeF textSize, const QStringList& keys);
/// The height the hint row takes for `line`: the designed 30, or more when the keycaps go on a second line.
qreal hintRowHeightFor(const look::KeycapLineLayout& line);
/// The hint row's rectangle: 20 above the window's bottom, 22 in from each side.
QRectF hintRowRect(qreal rowHeight);
/// Scale of the card about its centre.
inline qreal cardScale(qreal progress)
{
    return mix(1.0, 1.02, progress);
}

/// Centre offsets from the window's centre of the two backdrop glows at `t` seconds.
QPointF violetGlowOffset(qreal t);
QPointF blueGlowOffset(qreal t);

/// Offset of ring dot `index` (0 … 5) from the ring's centre: dot 0 at the top, the others clockwise, turned by
/// `phase` radians, `radius` away from the centre.
QPointF ringDotOffset(int index, qreal radius, qreal phase);
inline qreal ringRadius(qreal progress)
{
    return mix(44, 58, progress);
}
/// How fast the ring turns, in radians per second.
inline qreal ringSpeed(qreal progress)
{
    return mix(0.25, 0.9, progress);
}
inline qreal centreDiameter(qreal progress)
{
    return mix(28, 34, progress);
}
/// Dash offset of the card's border while a drag is over the window: the dashes march.
inline qreal dashPhase(bool targeted, qreal t)
{
    return targeted ? -30 * t : 0;
}

QString title(bool targeted);
QString subtitle(bool targeted);
/// The hint's text before the keycaps: "tap" for a shortcut of modifiers alone, "press" for one with a key.
QString hint(const Shortcut& shortcut);

} // namespace droplook
} // namespace morphlane
