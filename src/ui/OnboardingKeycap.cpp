#include "ui/OnboardingKeycap.h"

#include "ui/LookGeometry.h"
#include "ui/PictureCaches.h"
#include "ui/ShadowCache.h"

#include <QCache>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace morphlane {

OnboardingKeycap::OnboardingKeycap(const QString& k, qreal size, qreal press, bool glow, QWidget* parent)
    : QWidget(parent)
    , m_k(k)
    , m_size(size)
    , m_press(press)
    , m_glow(glow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    relayout();
}

void OnboardingKeycap::setKey(const QString& k)
{
    if (k == m_k)
        return;
    m_k = k;
    relayout();
}

void OnboardingKeycap::setCapSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    relayout();
}

void OnboardingKeycap::setPress(qreal press)
{
    if (press == m_press)
        return;
    m_press = press;
    update();
}

void OnboardingKeycap::setGlow(bool glow)
{
    if (glow == m_glow)
        return;
    m_glow = glow;
    update();
}

QRectF OnboardingKeycap::capRect() const
{
    const look::Margins margins = look::keycapShadowMargins(m_size);
    return {QPointF(margins.left, margins.top), look::keycapFrame(m_k, m_size)};
}

QSize OnboardingKeycap::sizeHint() const
{
    const look::Margins margins = look::keycapShadowMargins(m_size);
    const QSizeF frame = look::keycapFrame(m_k, m_size);
    return {static_cast<int>(std::ceil(frame.width() + margins.left + margins.right)),
            static_cast<int>(std::ceil(frame.height() + margins.top + margins.bottom))};
}

void OnboardingKeycap::relayout()
{
    setFixedSize(sizeHint());
    update();
}

namespace {

// Draws the keycap whose frame, when up, has its top left at the origin.
void drawCap(QPainter& painter, const QString& k, qreal size, qreal press, bool glow, qreal dpr)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QSizeF frame = look::keycapFrame(k, size);
    const QRectF cap(QPointF(0, look::keycapDrop(size, press)), frame);
    const qreal radius = look::keycapCornerRadius(size);

    // The soft shadow lies under the hard edge, which lies under the cap.
    const look::KeycapShadow soft = look::keycapSoftShadow(size, glow);
    const QPixmap shadow = ShadowCache::roundedRect(frame, radius, soft.radius, soft.color, dpr);
    const qreal margin = std::ceil(soft.radius);
    painter.drawPixmap(cap.topLeft() + QPointF(-margin, soft.offsetY - margin), shadow);

    const qreal edge = look::keycapEdgeOffset(size, press);
    if (edge > 0) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
        painter.drawRoundedRect(cap.translated(0, edge), radius, radius);
    }

    const auto [top, bottom] = look::keycapGradient(glow);
    QLinearGradient fill(cap.topLeft(), cap.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setBrush(fill);
    painter.drawRoundedRect(cap, radius, radius);

    QFont font = painter.font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(look::keycapTextSize(k, size)))));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(look::keycapTextColor(glow));
    painter.drawText(cap, Qt::AlignCenter, k);
}

} // namespace

void OnboardingKeycap::paint(QPainter& painter, const QPointF& topLeft, const QString& k, qreal size, qreal press,
                             bool glow)
{
    // Caps bob and press in animations, frame after frame: each is drawn once into a kept picture (per key, size,
    // press step, font and pixel ratio) and copied from there.
    static QCache<QString, QPixmap> cache(8 * 1024); // cost: KiB of pixels
    [[maybe_unused]] static const bool released = PictureCaches::add([] { cache.clear(); });
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pressStep = static_cast<int>(std::lround(std::clamp(press, 0.0, 1.0) * 64));
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(k)
                            .arg(size)
                            .arg(pressStep)
                            .arg(glow)
                            .arg(painter.font().key())
                            .arg(dpr);
    // The picture reaches from the soft shadow's margin above and beside the cap to the bottom of its travel.
    const look::KeycapShadow soft = look::keycapSoftShadow(size, glow);
    const qreal margin = std::ceil(soft.radius) + std::abs(soft.offsetY);
    const QSizeF frame = look::keycapFrame(k, size);
    const qreal travel = look::keycapDrop(size, 1) + look::keycapEdgeOffset(size, 0);
    const QRectF bounds(-margin, -margin, frame.width() + 2 * margin, frame.height() + travel + 2 * margin);
    QPixmap* picture = cache.object(key);
    if (!picture) {
        auto drawn = std::make_unique<QPixmap>((bounds.size() * dpr).toSize() + QSize(1, 1));
        drawn->setDevicePixelRatio(dpr);
        drawn->fill(Qt::transparent);
        QPainter into(drawn.get());
        into.setFont(painter.font());
        into.translate(-bounds.topLeft());
        drawCap(into, k, size, pressStep / 64.0, glow, dpr);
        into.end();
        picture = drawn.get();
        const int cost = std::max(1, static_cast<int>(drawn->width() * drawn->height() * 4 / 1024));
        if (!cache.insert(key, drawn.release(), cost))
            picture = nullptr;
    }
    if (!picture) {
        painter.save();
        painter.translate(topLeft);
        drawCap(painter, k, size, press, glow, dpr);
        painter.restore();
        return;
    }
    // Under the guide's slow push-in the picture is scaled by a few hundredths at most: copied unfiltered, row by
    // row, rather than filled span by span.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(topLeft + bounds.topLeft(), *picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void OnboardingKeycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    paint(painter, capRect().topLeft(), m_k, m_size, m_press, m_glow);
}

} // namespace morphlane
