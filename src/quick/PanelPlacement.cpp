#include "PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace morphlane::PanelPlacement {

QSizeF panelSize(QSizeF fitting, bool pill)
{
    if (!pill)
        return fitting;
    return {std::max(fitting.width(), PillGeometry::minimumWidth), PillGeometry::height};
}

std::optional<Screen> screenAt(QPointF p, const std::vector<Screen>& screens, std::optional<Screen> primary)
{
    for (const Screen& screen : screens) {
        const QRectF& f = screen.frame;
        if (p.x() >= f.left() && p.x() < f.right() && p.y() >= f.top() && p.y() < f.bottom())
            return screen;
    }
    if (primary)
        return primary;
    return std::nullopt;
}

namespace {

// The lower bound first, then the upper one, so the upper bound wins when the panel does not fit.
double clampInto(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

Placement place(QSizeF size, bool pill, QPointF p, const std::optional<Screen>& screen, QRectF previous)
{
    if (!screen)
        return {previous, std::nullopt};
    const QRectF& v = screen->available;
    const double w = size.width();
    const double h = size.height();
    double x = p.x() - w / 2;
    double y = p.y() - h / 2;
    if (pill) {
        y = p.y() - pillOffset - PillGeometry::height;
        if (y < v.top() + pillTopRoom)
            y = p.y() + pillOffset;
    }
    x = clampInto(x, v.left() + margin, v.right() - w - margin);
    y = clampInto(y, v.top() + margin, v.bottom() - h - margin);
    Placement placement{QRectF(x, y, w, h), std::nullopt};
    if (!pill) {
        const QPointF c = placement.frame.center();
        if (std::hypot(c.x() - p.x(), c.y() - p.y()) > warpThreshold)
            placement.warpTo = c;
    }
    return placement;
}

} // namespace morphlane::PanelPlacement
