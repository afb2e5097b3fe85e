#include "OnboardingGeometry.h"

#include <algorithm>
#include <cmath>

namespace morphlane::OnboardingGeometry {

QRectF footerRow(QSizeF size)
{
    return {footerSideMargin, size.height() - footerBottomMargin - primaryHeight, size.width() - 2 * footerSideMargin,
            primaryHeight};
}

std::array<QRectF, 5> stepDots(const QRectF& row, const std::array<double, 5>& wideness)
{
    constexpr double height = 6;
    constexpr double spacing = 6;
    std::array<QRectF, 5> dots;
    double x = row.left();
    for (size_t i = 0; i < dots.size(); ++i) {
        const double width = 6 + 14 * std::clamp(wideness[i], 0.0, 1.0);
        dots[i] = QRectF(x, row.center().y() - height / 2, width, height);
        x += width + spacing;
    }
    return dots;
}

double stepDotOpacity(double wideness)
{
    return 0.18 + (0.9 - 0.18) * std::clamp(wideness, 0.0, 1.0);
}

ZoomLook zoomThrough(double phase)
{
    const double amount = std::min(std::abs(phase), 1.0);
    return {1 + 0.14 * phase, 14 * amount, 1 - amount};
}

TransitionPhases transitionPhases(double progress, bool forward)
{
    const double direction = forward ? 1 : -1;
    return {direction * (1 - progress), -direction * progress};
}

} // namespace morphlane::OnboardingGeometry
