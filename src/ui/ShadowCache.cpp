#include "ui/ShadowCache.h"
#include "ui/PictureCaches.h"

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morphlane::ShadowCache {
namespace {

// One box pass of width 2 × radius + 1 along a line of `count` pixels `step` apart, on all four channels.
void boxPass(std::uint8_t* line, int count, int step, int radius, std::vector<std::uint8_t>& scratch)
{
    scratch.assign(line, line + static_cast<std::ptrdiff_t>(count) * step);
    const int window = 2 * radius + 1;
    for (int channel = 0; channel < 4; ++channel) {
        int sum = 0;
        auto at = [&](int i) {
            return i < 0 || i >= count ? 0 : scratch[static_cast<std::size_t>(i * step + channel)];
        };
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < count; ++i) {
            line[i * step + channel] = static_cast<std::uint8_t>(sum / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

struct Key {
    qreal width;
    qreal height;
    qreal radius;
    qreal blurRadius;
    QRgb color;
    qreal dpr;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.blurRadius, key.color, key.dpr);
}

} // namespace

void blur(QImage& image, qreal sigma)
{
    // Three box blurs of this width approximate a Gaussian of deviation sigma.
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<std::uint8_t> scratch;
    const int width = image.width();
    const int height = image.height();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(image.scanLine(y), width, 4, radius, scratch);
        std::vector<std::uint8_t> column(static_cast<std::size_t>(height) * 4);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y)
                std::copy_n(image.scanLine(y) + x * 4, 4, column.begin() + y * 4);
            boxPass(column.data(), height, 4, radius, scratch);
            for (int y = 0; y < height; ++y)
                std::copy_n(column.begin() + y * 4, 4, image.scanLine(y) + x * 4);
        }
    }
}

QPixmap roundedRect(QSizeF size, qreal radius, qreal blurRadius, const QColor& color, qreal dpr)
{
    static QCache<Key, QPixmap> cache(64);
    [[maybe_unused]] static const bool released = PictureCaches::add([] { cache.clear(); });
    // Animated views ask for their pictures several times a frame: the key is compared, not formatted.
    const Key key{size.width(), size.height(), radius, blurRadius, color.rgba(), dpr};
    if (const QPixmap* cached = cache.object(key))
        return *cached;

    const qreal margin = std::ceil(blurRadius);
    const QSizeF logical(size.width() + 2 * margin, size.height() + 2 * margin);
    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
    }
    blur(image, blurRadius / 2 * dpr);
    auto* pixmap = new QPixmap(QPixmap::fromImage(std::move(image)));
    pixmap->setDevicePixelRatio(dpr);
    const QPixmap result = *pixmap;
    cache.insert(key, pixmap);
    return result;
}

} // namespace morphlane::ShadowCache
