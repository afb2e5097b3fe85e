#include "ui/OnboardingKeycap.h"

#include "ui/LookGeometry.h"
#include "ui/ShadowCache.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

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

void OnboardingKeycap::paint(QPainter& painter, const QPointF& topLeft, const QString& k, qreal size, qreal press,
                             bool glow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QSizeF frame = look::keycapFrame(k, size);
    const QRectF cap(topLeft + QPointF(0, look::keycapDrop(size, press)), frame);
    const qreal radius = look::keycapCornerRadius(size);

    // The soft shadow lies under the hard edge, which lies under the cap.
    const look::KeycapShadow soft = look::keycapSoftShadow(size, glow);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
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
    painter.restore();
}

void OnboardingKeycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    paint(painter, capRect().topLeft(), m_k, m_size, m_press, m_glow);
}

} // namespace morphlane
