#include "SceneKit.h"

#include "ui/Brand.h"
#include "ui/PictureCaches.h"
#include "ui/ShadowCache.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane::SceneKit {
namespace {

double clampedProgress(double t, double from, double to)
{
    if (to <= from)
        return t >= to ? 1 : 0;
    return std::clamp((t - from) / (to - from), 0.0, 1.0);
}

double easeOut(double p)
{
    return 1 - std::pow(1 - p, 3);
}

double easeInOut(double p)
{
    return p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
}

} // namespace

double easeOutRamp(double t, double from, double to)
{
    return easeOut(clampedProgress(t, from, to));
}

double easeInOutRamp(double t, double from, double to)
{
    return easeInOut(clampedProgress(t, from, to));
}

double backOutRamp(double t, double from, double to)
{
    // The ends are exact: the polynomial leaves a rounding error at the start, and "not there yet" must be 0.
    const double p = clampedProgress(t, from, to);
    if (p <= 0 || p >= 1)
        return p;
    const double q = p - 1;
    return 1 + 2.70158 * q * q * q + 1.70158 * q * q;
}

const std::array<QColor, 6>& formatColors()
{
    static const std::array<QColor, 6> colors{rgb(1.0, 0.56, 0.18),  rgb(0.62, 0.38, 1.0), rgb(0.22, 0.52, 1.0),
                                              rgb(0.16, 0.78, 0.44), rgb(1.0, 0.33, 0.62), rgb(0.96, 0.27, 0.30)};
    return colors;
}

QColor formatColor(int i)
{
    return formatColors()[static_cast<std::size_t>(((i % 6) + 6) % 6)];
}

QColor white(double opacity)
{
    return rgb(1, 1, 1, opacity);
}

QColor black(double opacity)
{
    return rgb(0, 0, 0, opacity);
}

QColor rgb(double red, double green, double blue, double opacity)
{
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QLinearGradient shading(const QColor& color, const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color.darker(106));
    return gradient;
}

void paintBlurredDisc(QPainter& painter, QPointF centre, double diameter, const QColor& color, double blurRadius)
{
    if (color.alpha() == 0 || diameter <= 0 || painter.opacity() <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap disc = ShadowCache::roundedRect(QSizeF(diameter, diameter), diameter / 2, blurRadius, color, dpr);
    const double half = diameter / 2 + std::ceil(blurRadius);
    // A blurred picture looks the same scaled without filtering; the raster engine then copies it row by row
    // instead of filling it span by span (which it hands to its worker threads for large pictures).
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(centre - QPointF(half, half), disc);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void paintBlurredDisc(QPainter& painter, QPointF centre, double diameter, const QColor& color, double blurRadius,
                      double scale)
{
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    paintBlurredDisc(painter, QPointF(), diameter, color, blurRadius);
    painter.restore();
}

bool reaches(const QPainter& painter, const QRectF& area)
{
    // The clip's bounding rectangle is not always tight, never too small; a pixel more for anti-aliasing.
    return !painter.hasClipping() || painter.clipBoundingRect().intersects(area.adjusted(-2, -2, 2, 2));
}

namespace {

// The picture a painter draws into and the rectangle of it the painter may change, when the disc can be written
// directly: a 32-bit premultiplied picture, plain source-over blending, anti-aliasing on, a scale equal on both axes
// and a move, and a clip that is one rectangle.
QImage* directTarget(QPainter& painter, QRect& allowed)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QTransform& toDevice = painter.deviceTransform();
    if (image->format() != QImage::Format_ARGB32_Premultiplied ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.testRenderHint(QPainter::Antialiasing) || toDevice.type() > QTransform::TxScale ||
        std::abs(toDevice.m11() - toDevice.m22()) > 1e-9 || toDevice.m11() <= 0)
        return nullptr;
    allowed = image->rect();
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() > 1)
            return nullptr;
        // The clip was set as whole device pixels; mapping it there and back leaves rounding errors only.
        const QRectF bounds = toDevice.mapRect(painter.clipBoundingRect());
        allowed &=
            QRect(QPoint(static_cast<int>(std::lround(bounds.left())), static_cast<int>(std::lround(bounds.top()))),
                  QPoint(static_cast<int>(std::lround(bounds.right())) - 1,
                         static_cast<int>(std::lround(bounds.bottom())) - 1));
    }
    return image;
}

// How much of a pixel whose centre lies `distance` from a circle's centre the circle of `radius` covers: the edge
// runs through the pixel as a straight line over one pixel.
float covered(float distance, float radius)
{
    return std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
}

} // namespace

void fillDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double hole)
{
    if (radius <= 0 || color.alpha() == 0 || painter.opacity() <= 0 || hole >= radius)
        return;
    QRect allowed;
    QImage* image = directTarget(painter, allowed);
    if (!image) {
        QPainterPath shape;
        shape.addEllipse(centre, radius, radius);
        if (hole > 0)
            shape.addEllipse(centre, hole, hole);
        painter.fillPath(shape, color);
        return;
    }
    const QTransform& toDevice = painter.deviceTransform();
    const QPointF c = toDevice.map(centre);
    const auto outer = static_cast<float>(radius * toDevice.m11());
    const auto inner = static_cast<float>(std::max(0.0, hole) * toDevice.m11());
    const QRect box =
        QRect(QPoint(static_cast<int>(std::floor(c.x() - outer - 1)), static_cast<int>(std::floor(c.y() - outer - 1))),
              QPoint(static_cast<int>(std::ceil(c.x() + outer + 1)), static_cast<int>(std::ceil(c.y() + outer + 1)))) &
        allowed;
    const auto alpha = static_cast<float>(color.alphaF() * painter.opacity());
    const float red = static_cast<float>(color.redF()) * 255;
    const float green = static_cast<float>(color.greenF()) * 255;
    const float blue = static_cast<float>(color.blueF()) * 255;
    const auto cx = static_cast<float>(c.x());
    const auto cy = static_cast<float>(c.y());
    // Squared distances: beyond `reach` nothing is covered, within `full` (and outside `open`) everything, within
    // `shut` the hole covers all; only the pixels between need a square root.
    const float reach = (outer + 0.5f) * (outer + 0.5f);
    const float full = outer > 0.5f ? (outer - 0.5f) * (outer - 0.5f) : -1.0f;
    const float open = inner > 0 ? (inner + 0.5f) * (inner + 0.5f) : 0.0f;
    const float shut = inner > 0.5f ? (inner - 0.5f) * (inner - 0.5f) : -1.0f;
    const QRgb solid = qRgba(static_cast<int>(red * alpha + 0.5f), static_cast<int>(green * alpha + 0.5f),
                             static_cast<int>(blue * alpha + 0.5f), static_cast<int>(255 * alpha + 0.5f));
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const float dy = static_cast<float>(y) + 0.5f - cy;
        const float across = reach - dy * dy;
        if (across <= 0)
            continue;
        // The row's pixels the circle reaches.
        const float half = std::sqrt(across);
        const int left = std::max(box.left(), static_cast<int>(std::floor(cx - half - 0.5f)));
        const int right = std::min(box.right(), static_cast<int>(std::ceil(cx + half - 0.5f)));
        auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = left; x <= right; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float squared = dx * dx + dy * dy;
            if (squared >= reach || squared <= shut)
                continue;
            float cover = 1;
            if (squared > full || squared < open) {
                const float distance = std::sqrt(squared);
                cover = covered(distance, outer) - (inner > 0 ? covered(distance, inner) : 0.0f);
                if (cover <= 0)
                    continue;
            }
            const QRgb d = row[x];
            if (cover >= 1 && alpha >= 1) {
                row[x] = solid;
                continue;
            }
            const float a = alpha * cover;
            const float keep = 1 - a;
            row[x] = qRgba(static_cast<int>(red * a + static_cast<float>(qRed(d)) * keep + 0.5f),
                           static_cast<int>(green * a + static_cast<float>(qGreen(d)) * keep + 0.5f),
                           static_cast<int>(blue * a + static_cast<float>(qBlue(d)) * keep + 0.5f),
                           static_cast<int>(255 * a + static_cast<float>(qAlpha(d)) * keep + 0.5f));
        }
    }
}

void paintDisc(QPainter& painter, QPointF centre, double diameter, const QBrush& fill, const QColor& border,
               double borderWidth)
{
    const double radius = diameter / 2;
    painter.setPen(Qt::NoPen);
    if (fill.style() == Qt::SolidPattern) {
        fillDisc(painter, centre, radius, fill.color());
    } else if (fill.style() != Qt::NoBrush) {
        painter.setBrush(fill);
        painter.drawEllipse(centre, radius, radius);
    }
    // The border is the ring between the edge and `borderWidth` inside it: the same shape as a stroke of the circle
    // halfway in, without outlining a stroke in every frame of an animated scale.
    painter.setBrush(Qt::NoBrush);
    if (borderWidth > 0)
        fillDisc(painter, centre, radius, border, radius - borderWidth);
}

void paintText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
               const QColor& color)
{
    struct Picture {
        QPixmap pixmap;
        QPointF origin; // the picture's top left from the rectangle's
    };
    static QCache<QString, Picture> cache(24 * 1024); // cost: KiB of pixels
    [[maybe_unused]] static const bool released = PictureCaches::add([] { cache.clear(); });
    if (text.isEmpty() || color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6@%7")
                            .arg(text, font.key())
                            .arg(color.rgba())
                            .arg(flags)
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(dpr);
    const Picture* picture = cache.object(key);
    if (!picture) {
        const QRectF area(QPointF(0, 0), rect.size());
        const QRectF bounds = QFontMetricsF(font).boundingRect(area, flags, text).adjusted(-2, -2, 2, 2);
        QImage image((bounds.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(dpr, dpr);
            p.translate(-bounds.topLeft());
            p.setFont(font);
            p.setPen(color);
            p.drawText(area, flags, text);
        }
        image.setDevicePixelRatio(dpr);
        auto* made = new Picture{QPixmap::fromImage(std::move(image)), bounds.topLeft()};
        const qsizetype cost = std::max<qsizetype>(1, made->pixmap.width() * made->pixmap.height() / 256);
        if (!cache.insert(key, made, cost))
            return;
        picture = cache.object(key);
    }
    painter.drawPixmap(rect.topLeft() + picture->origin, picture->pixmap);
}

double wrappedHeight(const QString& text, const QFont& font, double width)
{
    static QHash<QString, double> heights;
    const QString key = QStringLiteral("%1|%2|%3").arg(text, font.key()).arg(width);
    const auto found = heights.constFind(key);
    if (found != heights.cend())
        return *found;
    const double height = QFontMetricsF(font)
                              .boundingRect(QRectF(0, 0, width, 100000), Qt::AlignHCenter | Qt::TextWordWrap, text)
                              .height();
    heights.insert(key, height);
    return height;
}

QFont systemFont(double pixels, QFont::Weight weight)
{
    return Brand::font(pixels, weight);
}

Drift drift(double t)
{
    return {1 + 0.004 * std::min(t, 12.0), QPointF(4 * std::sin(t / 3.1), 3 * std::cos(t / 3.7))};
}

void applyDrift(QPainter& painter, QPointF centre, double t)
{
    const Drift d = drift(t);
    painter.translate(d.offset);
    painter.translate(centre);
    painter.scale(d.scale, d.scale);
    painter.translate(-centre);
}

WordLook wordLook(int index, double at, double gap, double size, double t)
{
    const double start = at + gap * index;
    const double e = easeOutRamp(t, start, start + 0.55);
    return {e, 12 * (1 - e), 0.25 * size * (1 - e)};
}

QStringList words(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

double springProgress(double elapsed, double response, double damping)
{
    if (elapsed <= 0)
        return 0;
    if (response <= 0)
        return 1;
    const double omega = 2 * std::numbers::pi / response;
    if (damping >= 1) {
        // Critically damped (stiffer damping is treated alike: the scenes use at most 1).
        return 1 - std::exp(-omega * elapsed) * (1 + omega * elapsed);
    }
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * elapsed) * (std::cos(omegaD * elapsed) + decay / omegaD * std::sin(omegaD * elapsed));
}

double easeOutProgress(double elapsed, double duration)
{
    return easeOutRamp(elapsed, 0, duration);
}

double easeInOutProgress(double elapsed, double duration)
{
    return easeInOutRamp(elapsed, 0, duration);
}

void Tween::animateTo(double target, double now, Curve curve, double duration, double damping, double delay)
{
    if (target == m_to)
        return;
    m_from = value(now);
    m_to = target;
    m_start = now + delay;
    m_curve = curve;
    m_duration = duration;
    m_damping = damping;
}

void Tween::set(double value)
{
    m_from = m_to = value;
    m_duration = 0;
}

double Tween::value(double now) const
{
    if (m_from == m_to)
        return m_to;
    const double elapsed = now - m_start;
    double progress = 1;
    switch (m_curve) {
    case Curve::spring: progress = springProgress(elapsed, m_duration, m_damping); break;
    case Curve::easeOut: progress = easeOutProgress(elapsed, m_duration); break;
    case Curve::easeInOut: progress = easeInOutProgress(elapsed, m_duration); break;
    }
    return m_from + (m_to - m_from) * progress;
}

bool Tween::moving(double now) const
{
    if (m_from == m_to)
        return false;
    const double elapsed = now - m_start;
    if (m_curve != Curve::spring)
        return elapsed < m_duration;
    // A spring counts as settled once its swing is under a thousandth of the way.
    const double omega = 2 * std::numbers::pi / std::max(m_duration, 1e-6);
    return elapsed < 7.0 / (std::min(m_damping, 1.0) * omega) + 1.0 / omega;
}

} // namespace morphlane::SceneKit
