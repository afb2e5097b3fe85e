#include "MenuBarPlacement.h"

#include <algorithm>
#include <array>

namespace morphlane {

namespace {

enum class Edge { top, bottom, left, right };

Edge nearestEdge(const QRect& anchor, const QRect& available)
{
    // An icon outside the available area sits on a panel that reserves that edge.
    if (anchor.bottom() < available.top())
        return Edge::top;
    if (anchor.top() > available.bottom())
        return Edge::bottom;
    if (anchor.right() < available.left())
        return Edge::left;
    if (anchor.left() > available.right())
        return Edge::right;
    const QPoint c = anchor.center();
    const std::array<std::pair<int, Edge>, 4> distances{{
        {c.y() - available.top(), Edge::top},
        {available.bottom() - c.y(), Edge::bottom},
        {c.x() - available.left(), Edge::left},
        {available.right() - c.x(), Edge::right},
    }};
    return std::min_element(distances.begin(), distances.end(),
                            [](const auto& a, const auto& b) { return a.first < b.first; })
        ->second;
}

int clampInto(int value, int low, int extent, int length)
{
    // A panel larger than the area keeps its top or left edge visible.
    return std::max(low, std::min(value, low + extent - length));
}

} // namespace

QPoint placeMenuPanel(QSize panel, QRect anchor, QRect available, int gap)
{
    const QPoint c = anchor.center();
    int x = c.x() - panel.width() / 2;
    int y = c.y() - panel.height() / 2;
    switch (nearestEdge(anchor, available)) {
    case Edge::top: y = anchor.bottom() + 1 + gap; break;
    case Edge::bottom: y = anchor.top() - gap - panel.height(); break;
    case Edge::left: x = anchor.right() + 1 + gap; break;
    case Edge::right: x = anchor.left() - gap - panel.width(); break;
    }
    return {clampInto(x, available.left(), available.width(), panel.width()),
            clampInto(y, available.top(), available.height(), panel.height())};
}

} // namespace morphlane
