#include "ui/LookGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane::look {

qreal logoRimWidth(qreal size)
{
    return std::max(0.008 * size, 1.0);
}

QPointF logoDotOffset(int index, qreal size, qreal spread)
{
    const qreal theta = index / 6.0 * 2 * std::numbers::pi;
    const qreal distance = spread * size * 0.28;
    return {distance * std::sin(theta), -distance * std::cos(theta)};
}

bool logoDotsVisible(qreal spread)
{
    return spread > 0.05;
}

QSizeF keycapFrame(const QString& k, qreal size)
{
    return {k.size() >= 3 ? 1.9 * size : size, size};
}

qreal keycapTextSize(const QString& k, qreal size)
{
    return std::max(minimumKeycapText, k.size() == 1 ? 0.46 * size : 0.3 * size);
}

qreal keycapEdgeOffset(qreal size, qreal press)
{
    return (1 - press) * 0.07 * size;
}

qreal keycapDrop(qreal size, qreal press)
{
    return 0.06 * size * press;
}

KeycapShadow keycapSoftShadow(qreal size, bool glow)
{
    if (glow)
        return {0.4 * size, 0.1 * size, QColor::fromRgbF(0.3f, 0.55f, 1.0f, 0.8f)};
    return {0.2 * size, 0.1 * size, QColor::fromRgbF(0, 0, 0, 0.35f)};
}

std::pair<QColor, QColor> keycapGradient(bool glow)
{
    if (glow)
        return {QColor::fromRgbF(0.36f, 0.6f, 1.0f), QColor::fromRgbF(0.15f, 0.4f, 0.95f)};
    return {QColor::fromRgbF(1, 1, 1), QColor::fromRgbF(0.88f, 0.88f, 0.88f)};
}

QColor keycapTextColor(bool glow)
{
    return glow ? QColor::fromRgbF(1, 1, 1) : QColor::fromRgbF(0.1f, 0.1f, 0.1f);
}

Margins keycapShadowMargins(qreal size)
{
    // The glowing shadow is the wider of the two; the bottom also takes the shadow's offset and the press travel.
    const KeycapShadow widest = keycapSoftShadow(size, true);
    const qreal side = std::ceil(widest.radius);
    return {side, side, side, std::ceil(widest.radius + widest.offsetY + keycapDrop(size, 1))};
}

qreal primaryButtonOpacity(bool enabled, qreal pressed)
{
    if (!enabled)
        return 0.35;
    return 1 - 0.15 * std::clamp(pressed, 0.0, 1.0);
}

qreal primaryButtonScale(qreal pressed)
{
    return 1 - 0.03 * std::clamp(pressed, 0.0, 1.0);
}

QColor primaryButtonFill(bool darkScheme)
{
    return darkScheme ? QColor(Qt::white) : QColor(Qt::black);
}

QColor primaryButtonLabel(bool darkScheme)
{
    return darkScheme ? QColor(Qt::black) : QColor(Qt::white);
}

QColor backdropFill(Material material, bool composited, bool windowActive)
{
    const bool dimmed = material == Material::underWindowBackground && !windowActive;
    if (!composited || dimmed)
        return dimmed ? QColor(38, 38, 40) : QColor(30, 30, 32);
    return material == Material::hudWindow ? QColor(22, 22, 24, 190) : QColor(30, 30, 32, 215);
}

bool backdropBlurs(Material material, bool composited, bool windowActive)
{
    return composited && (material != Material::underWindowBackground || windowActive);
}

} // namespace morphlane::look
