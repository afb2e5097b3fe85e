#include "QuickLook.h"

#include "ui/Brand.h"

#include <algorithm>

namespace morphlane::QuickLook {

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(std::clamp<qreal>(opacity, 0, 1)));
}

QColor black(qreal opacity)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp<qreal>(opacity, 0, 1)));
}

QFont font(qreal pixels, QFont::Weight weight)
{
    return Brand::font(pixels, weight);
}

QLinearGradient gentleGradient(const QColor& color, const QRectF& rect)
{
    // A single colour shaded a little towards white at the top and towards black at the bottom.
    const auto mix = [&color](const QColor& other, qreal amount) {
        return QColor::fromRgbF(static_cast<float>(color.redF() + (other.redF() - color.redF()) * amount),
                                static_cast<float>(color.greenF() + (other.greenF() - color.greenF()) * amount),
                                static_cast<float>(color.blueF() + (other.blueF() - color.blueF()) * amount),
                                color.alphaF());
    };
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, mix(Qt::white, 0.12));
    gradient.setColorAt(1, mix(Qt::black, 0.1));
    return gradient;
}

} // namespace morphlane::QuickLook
