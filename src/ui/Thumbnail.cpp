#include "ui/Thumbnail.h"

#include "ui/Brand.h"
#include "ui/LookGeometry.h"
#include "ui/Symbols.h"
#include "ui/ThumbnailLoader.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace morphlane {

Thumbnail::Thumbnail(const std::filesystem::path& file, FileKind kind, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_file(file)
    , m_kind(kind)
    , m_size(size)
    , m_fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_fade->setDuration(look::thumbnailFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Thumbnail::setFile(const std::filesystem::path& file, FileKind kind)
{
    m_file = file;
    m_kind = kind;
    m_image = QImage();
    m_fade->stop();
    ++m_generation;
    m_loading = false;
    update();
    if (isVisible())
        startLoading();
}

void Thumbnail::setTileSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

qreal Thumbnail::imageOpacity() const
{
    if (m_image.isNull())
        return 0;
    return m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue().toReal() : 1.0;
}

QSize Thumbnail::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

const char* Thumbnail::symbolName(FileKind kind)
{
    switch (kind) {
    case FileKind::image: return "photo";
    case FileKind::pdf: return "doc.richtext";
    case FileKind::document: return "doc.text";
    case FileKind::audio: return "waveform";
    case FileKind::video: return "film";
    case FileKind::unsupported: break;
    }
    return "questionmark.square.dashed";
}

void Thumbnail::paint(QPainter& painter, const QRectF& tile, FileKind kind, const QImage& image, qreal imageOpacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal size = tile.width();
    const qreal radius = look::thumbnailCornerRadius(size);
    const qreal base = painter.opacity();
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    // Within the caller's own clip (the hub cuts tiles round).
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);

    const QColor tint = toQColor(morphlane::tint(kind));
    QColor background = tint;
    background.setAlphaF(look::thumbnailTintOpacity);
    painter.fillRect(tile, background);

    const qreal opacity = image.isNull() ? 0.0 : std::clamp(imageOpacity, 0.0, 1.0);
    if (opacity < 1) {
        painter.setOpacity(base * (1 - opacity));
        const qreal side = look::thumbnailSymbolSize(size);
        Symbols::paint(painter, QRectF(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                       symbolName(kind), tint);
    }
    if (opacity > 0) {
        // Fill the square, keeping the picture's proportions; the clip crops what stands out.
        const QSizeF picture = QSizeF(image.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter.setOpacity(base * opacity);
        painter.drawImage(QRectF(tile.center() - QPointF(picture.width() / 2, picture.height() / 2), picture), image);
    }

    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

void Thumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF tile(QRectF(rect()).center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    paint(painter, tile, m_kind, m_image, imageOpacity());
}

void Thumbnail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_image.isNull() && !m_loading)
        startLoading();
}

void Thumbnail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The view went away: an answer still on its way is ignored, and the next showing asks again.
    ++m_generation;
    m_loading = false;
}

void Thumbnail::startLoading()
{
    m_loading = true;
    const std::uint64_t generation = m_generation;
    const int pixels = static_cast<int>(std::ceil(m_size * std::max<qreal>(2, devicePixelRatioF())));
    ThumbnailLoader::request(m_file, m_kind, pixels, this, [this, generation](const QImage& image) {
        if (generation != m_generation)
            return;
        m_loading = false;
        m_image = image;
        m_fade->start();
    });
}

} // namespace morphlane
