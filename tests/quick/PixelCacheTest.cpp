// Drawings kept as pictures at device pixels must put the same pixels where drawing them directly would.
#include "PixelCache.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace morphlane {
namespace {

// An antialiased disc with a rim and a clipped square over a backdrop, as the hub draws its glass and preview.
void drawing(QPainter& painter, QPointF center, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(center, radius, radius);
    painter.fillPath(disc, QColor(22, 22, 24, 190));
    painter.fillPath(disc, QColor(0, 0, 0, 77));
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    painter.drawEllipse(center, radius - 0.5, radius - 0.5);
    QPainterPath hole;
    hole.addEllipse(center, radius * 17 / 30, radius * 17 / 30);
    painter.setClipPath(hole);
    const double square = radius * 2 / 3;
    painter.fillRect(QRectF(center - QPointF(square, square), QSizeF(2 * square, 2 * square)),
                     QColor(200, 90, 40, 230));
    painter.restore();
}

// The largest difference of one channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

struct Case {
    const char* name;
    qreal dpr;
    QPointF center;
    double scale;
    double opacity;
    // The disc's radius: pictures of 96 rows or more are put in bands.
    double radius = 30;
};

QImage painted(const Case& c, bool kept, const QString& key)
{
    QImage image(QSize(static_cast<int>(2 * c.radius) + 60, static_cast<int>(2 * c.radius) + 40) * c.dpr,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.dpr);
    // A backdrop under the drawing, so that a picture put one pixel off or blended twice shows.
    image.fill(QColor(90, 140, 60, 255));
    QPainter painter(&image);
    painter.translate(3.25, 1.5);
    painter.setOpacity(c.opacity);
    painter.translate(c.center);
    painter.scale(c.scale, c.scale);
    painter.translate(-c.center);
    const QRectF bounds(c.center - QPointF(c.radius + 1, c.radius + 1), QSizeF(2 * c.radius + 2, 2 * c.radius + 2));
    if (kept)
        PixelCache::paint(painter, bounds, key, [&](QPainter& p) { drawing(p, c.center, c.radius); });
    else
        drawing(painter, c.center, c.radius);
    return image;
}

TEST(PixelCache, KeptDrawingsPutTheSamePixelsAsDrawingDirectly)
{
    const Case cases[] = {
        {"whole pixels", 1, QPointF(50, 40), 1, 1},
        {"between pixels", 1, QPointF(50.5, 40.25), 1, 1},
        {"double ratio", 2, QPointF(50.3, 40.7), 1, 1},
        {"ratio 1.5", 1.5, QPointF(48.4, 41.1), 1, 1},
        {"scaled: drawn directly", 1, QPointF(50.5, 40.5), 0.85, 1},
        {"faded: drawn directly", 1, QPointF(50.5, 40.5), 1, 0.6},
        {"tall, in bands", 1, QPointF(130.5, 120.25), 1, 1, 100},
        {"tall, double ratio, in bands", 2, QPointF(130.3, 120.7), 1, 1, 100},
        {"tall, ratio 1.5, in bands", 1.5, QPointF(131.4, 119.1), 1, 1, 100},
    };
    for (const Case& c : cases) {
        const QString key = QStringLiteral("test drawing %1").arg(c.radius);
        const QImage direct = painted(c, false, key);
        // Twice: the first paints the picture it keeps, the second only puts it.
        const QImage first = painted(c, true, key);
        const QImage again = painted(c, true, key);
        // Blending a finished picture rounds once where the drawing rounds at each layer.
        EXPECT_LE(largestDifference(direct, first), 2) << c.name;
        EXPECT_EQ(first, again) << c.name;
    }
}

TEST(PixelCache, DifferentDrawingsUnderDifferentKeysAreNotMixedUp)
{
    QImage image(QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
    const auto paintWith = [&](const QString& key, const QColor& color) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PixelCache::paint(painter, QRectF(10, 10, 40, 40), key,
                          [&](QPainter& p) { p.fillRect(QRectF(10, 10, 40, 40), color); });
        painter.end();
        return image.pixelColor(30, 30);
    };
    EXPECT_EQ(paintWith(QStringLiteral("red square"), Qt::red), QColor(Qt::red));
    EXPECT_EQ(paintWith(QStringLiteral("blue square"), Qt::blue), QColor(Qt::blue));
    EXPECT_EQ(paintWith(QStringLiteral("red square"), Qt::blue), QColor(Qt::red)) << "the kept picture is used";
}

} // namespace
} // namespace morphlane
