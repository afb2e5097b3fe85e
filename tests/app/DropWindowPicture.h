#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <algorithm>

namespace morphlane::test {

/// Longest vertical run of near-white pixels in the column through the centre of `card` (in the picture's
/// pixels), above its middle: the drop window ring's centre dot.
inline int centreDotHeight(const QImage& image, const QRectF& card)
{
    const int x = static_cast<int>(card.center().x());
    int best = 0;
    int run = 0;
    for (int y = static_cast<int>(card.top()); y < card.center().y(); ++y) {
        const QColor c = image.pixelColor(x, y);
        run = c.red() > 235 && c.green() > 235 && c.blue() > 235 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

} // namespace morphlane::test
