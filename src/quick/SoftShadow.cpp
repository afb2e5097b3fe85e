#include "SoftShadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace morphlane::SoftShadow {
namespace {

// Box widths whose three passes match a Gaussian of `sigma` (W. Jarosz / I. Kutskir's construction).
std::array<int, 3> boxSizes(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[static_cast<std::size_t>(i)] = i < m ? lower : upper;
    return sizes;
}

// One box pass of half width `r` along a line of `count` pixels `stride` apart, for every channel.
void boxLine(const QRgb* source, QRgb* target, int count, int stride, int r)
{
    const int width = 2 * r + 1;
    std::array<int, 4> sum{};
    const auto add = [&sum](QRgb p, int sign) {
        sum[0] += sign * qAlpha(p);
        sum[1] += sign * qRed(p);
        sum[2] += sign * qGreen(p);
        sum[3] += sign * qBlue(p);
    };
    const auto at = [&](int i) -> QRgb { return i < 0 || i >= count ? 0 : source[i * stride]; };
    for (int i = -r; i <= r; ++i)
        add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        target[i * stride] = qRgba(sum[1] / width, sum[2] / width, sum[3] / width, sum[0] / width);
        add(at(i + r + 1), 1);
        add(at(i - r), -1);
    }
}

} // namespace

void blur(QImage& image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(w, h)));
    for (int size : boxSizes(sigma)) {
        const int r = (size - 1) / 2;
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::copy(row, row + w, line.begin());
            boxLine(line.data(), row, w, 1, r);
        }
        const int stride = static_cast<int>(image.bytesPerLine() / sizeof(QRgb));
        auto* bits = reinterpret_cast<QRgb*>(image.bits());
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[static_cast<std::size_t>(y)] = bits[y * stride + x];
            boxLine(line.data(), bits + x, h, stride, r);
        }
    }
}

void draw(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    if (radius <= 0) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape.translated(offset));
        painter.restore();
        return;
    }
    const double sigma = radius / 2;
    const double margin = std::ceil(3 * sigma);
    const QRectF area = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The scale of the painter's own transform counts too, so a scaled button keeps a sharp enough shadow.
    const qreal transformScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const qreal pixels = scale * std::max<qreal>(transformScale, 1.0);
    QImage image((area.size() * pixels).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixels, pixels);
        p.translate(-area.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(shape);
    }
    blur(image, sigma * pixels);
    image.setDevicePixelRatio(pixels);
    painter.drawImage(area.topLeft() + offset, image);
}

void drawImage(QPainter& painter, const QImage& image, const QRectF& target, double radius, QPointF offset)
{
    if (image.isNull())
        return;
    const double sigma = radius / 2;
    const double margin = std::ceil(3 * sigma);
    const qreal pixels = image.width() / std::max<qreal>(target.width(), 1);
    const int pad = static_cast<int>(std::ceil(margin * pixels));
    QImage padded(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter p(&padded);
        QImage source = image;
        source.setDevicePixelRatio(1);
        p.drawImage(QPoint(pad, pad), source);
    }
    blur(padded, sigma * pixels);
    padded.setDevicePixelRatio(pixels);
    painter.drawImage(target.topLeft() - QPointF(pad / pixels, pad / pixels) + offset, padded);
}

} // namespace morphlane::SoftShadow
