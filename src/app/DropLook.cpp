#include "DropLook.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace morphlane::droplook {

namespace {
constexpr qreal response = 0.35;
constexpr qreal dampingFraction = 0.7;
} // namespace

void Spring::step(qreal seconds)
{
    // Semi-implicit Euler in steps of at most 4 ms keeps the spring stable at any frame rate.
    const qreal omega = 2 * M_PI / response;
    qreal left = std::max<qreal>(0, seconds);
    while (left > 0) {
        const qreal dt = std::min<qreal>(left, 0.004);
        velocity += (-omega * omega * (value - target) - 2 * dampingFraction * omega * velocity) * dt;
        value += velocity * dt;
        left -= dt;
    }
    if (settled()) {
        value = target;
        velocity = 0;
    }
}

bool Spring::settled() const
{
    return std::abs(value - target) < 0.001 && std::abs(velocity) < 0.001;
}

QRectF cardRect(qreal hintRowHeight)
{
    const qreal top = 40;
    const qreal bottom = windowHeight - 20 - hintRowHeight - 18;
    return {22, top, windowWidth - 44, bottom - top};
}

look::KeycapLineLayout hintLine(QSizeF textSize, const QStringList& keys)
{
    look::KeycapLineSpec spec;
    spec.text = textSize;
    spec.keys = keys;
    spec.capSize = hintCapSize;
    spec.textGap = hintSpacing;
    spec.capSpacing = hintSpacing;
    spec.lineGap = hintSpacing;
    spec.centred = true;
    return look::layoutKeycapLine(spec, windowWidth - 44);
}

qreal hintRowHeightFor(const look::KeycapLineLayout& line)
{
    return std::max(hintRowHeight, line.height);
}

QRectF hintRowRect(qreal rowHeight)
{
    return {22, windowHeight - 20 - rowHeight, windowWidth - 44, rowHeight};
}

QPointF violetGlowOffset(qreal t)
{
    return {20 * std::sin(0.25 * t) - 150, 14 * std::cos(t / 5) - 120};
}

QPointF blueGlowOffset(qreal t)
{
    return {18 * std::cos(t / 4.5) + 170, 16 * std::sin(t / 3.6) + 110};
}

QPointF ringDotOffset(int index, qreal radius, qreal phase)
{
    const qreal theta = index / 6.0 * 2 * M_PI + phase;
    return {radius * std::sin(theta), -radius * std::cos(theta)};
}

QString title(bool targeted)
{
    return targeted ? QStringLiteral("Let go to convert") : QStringLiteral("Drop files here");
}

QString subtitle(bool targeted)
{
    return targeted ? QStringLiteral("The ring opens right here") : QStringLiteral("or click to choose files");
}

QString hint(const Shortcut& shortcut)
{
    return QStringLiteral("Faster: select files in the file manager and %1")
        .arg(shortcut.keyCode ? QStringLiteral("press") : QStringLiteral("tap"));
}

} // namespace morphlane::droplook
