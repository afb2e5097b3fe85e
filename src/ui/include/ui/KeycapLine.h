#pragma once

#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <vector>

namespace morphlane::look {

/// Width of a row of keycaps of height `capSize`, `spacing` apart (frames as `keycapFrame` gives them).
qreal keycapRowWidth(const QStringList& keys, qreal capSize, qreal spacing);

/// The cap height at which a row of `keys` fits into `width`: `capSize` when it fits, else smaller in proportion
/// (the spacing shrinks with the caps), never below `minimumKeycapSize` (nor above `capSize`). Linux key names make
/// wide caps: four modifiers and Space are five of them.
qreal keycapSizeToFit(const QStringList& keys, qreal capSize, qreal spacing, qreal width);

/// `keys` in the fewest rows no wider than `width`, each holding as many caps as the others (earlier rows take the
/// odd one); one cap a row when even that is too wide.
std::vector<QStringList> wrapKeycaps(const QStringList& keys, qreal capSize, qreal spacing, qreal width);

/// A sentence followed by the shortcut's keycaps ("… tap [Shift] [Ctrl]"), as the tray panel and the drop window
/// show it. Sizes in logical pixels; the sentence is measured by the caller in its own font.
struct KeycapLineSpec {
    /// The sentence's painted size.
    QSizeF text;
    QStringList keys;
    /// The designed cap height.
    qreal capSize = 0;
    /// Between the sentence and the first cap when they share a line.
    qreal textGap = 0;
    qreal capSpacing = 0;
    /// Between the sentence and the caps when the caps go below it.
    qreal lineGap = 0;
    /// Rows centred in the width; otherwise the sentence stands at the left and, on one line, the caps at the
    /// right end (on two lines they start at the left under the sentence).
    bool centred = false;
};

/// Where the sentence and each cap go in a box of `width` (origin at its top left).
struct KeycapLineLayout {
    /// The sentence's box: as wide as the sentence (never narrower).
    QRectF text;
    /// Each cap's frame, at `capSize`.
    std::vector<QRectF> caps;
    /// The caps' height: the designed one, or smaller when the caps alone are wider than the box.
    qreal capSize = 0;
    /// Rows of caps: more than one when the caps are wider than the box even at `minimumKeycapSize`.
    int rows = 1;
    qreal height = 0;
    /// True when the caps stand on a line of their own under the sentence.
    bool stacked = false;
};

/// Puts the sentence and the caps on one line when they fit side by side at the designed size; otherwise the
/// caps go on a second line, made smaller only if they are still wider than the box, and onto further rows rather
/// than below `minimumKeycapSize`. Nothing is cut.
KeycapLineLayout layoutKeycapLine(const KeycapLineSpec& spec, qreal width);

} // namespace morphlane::look
