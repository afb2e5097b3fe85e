#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace morphlane {

/// Where everything of the quick panel's ring stands, in the ring view's own coordinates (origin top left, y
/// down, logical pixels), for a given number of choices. Pure.
class RingGeometry final {
public:
    /// Distance between neighbouring button centres along the circle once the ring grows past eight.
    static constexpr double buttonSpacing = 66;
    static constexpr double minimumRadius = 94;
    static constexpr double buttonSize = 56;
    static constexpr double hubSize = 78;
    /// Around the centre, aiming and clicking mean the hub, not a button.
    static constexpr double deadZone = hubSize / 2;

    /// The ring for `choiceCount` choices (an empty ring is laid out as one of a single choice).
    explicit RingGeometry(int choiceCount);

    /// Number of places on the ring, at least 1.
    int count() const { return m_count; }
    /// Distance of a button centre from the centre.
    double radius() const { return m_radius; }
    /// Diameter of the glass disc.
    double discDiameter() const { return 2 * m_radius + 76; }
    /// The whole ring view.
    QSizeF size() const { return {2 * m_radius + 124, 2 * m_radius + 192}; }
    QPointF center() const { return {m_radius + 62, m_radius + 96}; }
    /// Centre of button `index`: button 0 at the top, the others clockwise.
    QPointF point(int index) const;

    /// Whether `p` lies on the hub (at most `deadZone` from the centre).
    bool inDeadZone(QPointF p) const;
    /// Whether the ring takes the pointer at `p` (within radius + 4 of the centre).
    bool inHitArea(QPointF p) const;
    /// The button the pointer at `p` aims at, by its angle around the centre; nothing on the hub.
    std::optional<int> aim(QPointF p) const;

    /// Centre of the result caption under the hub, and its width.
    QPointF captionCenter() const { return center() + QPointF(0, deadZone + 30); }
    double captionWidth() const { return 2 * m_radius - 30; }
    /// Centre of the hint line under the disc.
    QPointF hintCenter() const { return center() + QPointF(0, m_radius + 64); }

private:
    int m_count;
    double m_radius;
};

/// Sizes of the one-line problem pill and its row, in logical pixels. Pure.
namespace PillGeometry {

inline constexpr double height = 56;
/// The pill's own padding left and right of the row.
inline constexpr double sidePadding = 10;
/// The panel never makes the pill narrower than this.
inline constexpr double minimumWidth = 280;
inline constexpr double rowSpacing = 10;
inline constexpr double rowLeftPadding = 2;
/// The flexible space before a button is never narrower than this.
inline constexpr double spacerMinimum = 6;
inline constexpr double keycapSize = 26;
inline constexpr double keycapGap = 3;
/// Room for the text of a keycap on each side.
inline constexpr double keycapTextPadding = 7;
inline constexpr double symbolFrameWidth = 36;
inline constexpr double buttonHeight = 32;
inline constexpr double buttonPadding = 14;

/// A keycap is square unless its text needs more room.
double keycapWidth(double textWidth);
double keycapPairWidth(double first, double second);
double buttonWidth(double titleWidth);
/// Room after the row's last item: none before a button's end, 10 otherwise.
double rowRightPadding(bool hasButton);
/// The row's fitting width for a leading element, a sentence and an optional button of the given widths.
double rowWidth(double leading, double sentence, std::optional<double> button);
/// The pill's fitting width around a row of `rowWidth`.
double pillWidth(double rowWidth);

} // namespace PillGeometry
} // namespace morphlane
