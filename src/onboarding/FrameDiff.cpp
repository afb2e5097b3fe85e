#include "FrameDiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morphlane::FrameDiff {

QRegion changed(const QImage& before, const QImage& after)
{
    if (after.isNull())
        return {};
    const double ratio = after.devicePixelRatio();
    const auto logical = [ratio](const QRect& device) {
        const int left = static_cast<int>(std::floor(device.left() / ratio));
        const int top = static_cast<int>(std::floor(device.top() / ratio));
        const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
        const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    if (before.isNull() || before.size() != after.size() || before.depth() != 32 || after.depth() != 32)
        return logical(after.rect());

    QRegion region;
    const int width = after.width();
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    for (int bandTop = 0; bandTop < after.height(); bandTop += bandHeight) {
        const int bandBottom = std::min(after.height(), bandTop + bandHeight);
        int left = width;
        int right = -1;
        int top = -1;
        int bottom = -1;
        for (int y = bandTop; y < bandBottom; ++y) {
            const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
            if (std::memcmp(a, b, rowBytes) == 0)
                continue;
            if (top < 0)
                top = y;
            bottom = y;
            // Only the pixels outside the span found so far can widen it.
            int x = 0;
            while (x < left && a[x] == b[x])
                ++x;
            left = std::min(left, x);
            int end = width - 1;
            while (end > right && a[end] == b[end])
                --end;
            right = std::max(right, end);
        }
        if (top >= 0)
            region += logical(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    return region;
}

void inBands(const QRect& area, const std::function<void(const QRect& band)>& paint)
{
    for (int top = area.top(); top <= area.bottom(); top += paintBandHeight)
        paint(QRect(area.left(), top, area.width(), std::min(paintBandHeight, area.bottom() + 1 - top)));
}

} // namespace morphlane::FrameDiff
