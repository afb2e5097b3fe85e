#include "QuickGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {

RingGeometry::RingGeometry(int choiceCount)
    : m_count(std::max(1, choiceCount))
    , m_radius(std::max(m_count * buttonSpacing / (2 * std::numbers::pi), minimumRadius))
{
}

QPointF RingGeometry::point(int index) const
{
    const double theta = static_cast<double>(index) / m_count * 2 * std::numbers::pi;
    const QPointF c = center();
    return {c.x() + m_radius * std::sin(theta), c.y() - m_radius * std::cos(theta)};
}

bool RingGeometry::inDeadZone(QPointF p) const
{
    const QPointF d = p - center();
    return std::hypot(d.x(), d.y()) <= deadZone;
}

bool RingGeometry::inHitArea(QPointF p) const
{
    const QPointF d = p - center();
    return std::hypot(d.x(), d.y()) <= m_radius + 4;
}

std::optional<int> RingGeometry::aim(QPointF p) const
{
    if (inDeadZone(p))
        return std::nullopt;
    const QPointF d = p - center();
    double angle = std::atan2(d.x(), -d.y());
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    const long nearest = std::lround(angle / (2 * std::numbers::pi / m_count));
    return static_cast<int>(nearest % m_count);
}

namespace PillGeometry {

double keycapWidth(double textWidth)
{
    return std::max(keycapSize, std::ceil(textWidth) + 2 * keycapTextPadding);
}

double keycapPairWidth(double first, double second)
{
    return first + keycapGap + second;
}

double buttonWidth(double titleWidth)
{
    return std::ceil(titleWidth) + 2 * buttonPadding;
}

double rowRightPadding(bool hasButton)
{
    return hasButton ? 0 : 10;
}

double rowWidth(double leading, double sentence, std::optional<double> button)
{
    double width = rowLeftPadding + leading + rowSpacing + sentence;
    if (button)
        width += rowSpacing + spacerMinimum + rowSpacing + *button;
    return width + rowRightPadding(button.has_value());
}

double pillWidth(double rowWidth)
{
    return rowWidth + 2 * sidePadding;
}

} // namespace PillGeometry
} // namespace morphlane
