#include "Keycap.h"

#include "QuickGeometry.h"
#include "QuickLook.h"

#include <QPainter>
#include <QPainterPath>

namespace morphlane {
namespace {

QFont keyFont()
{
    return QuickLook::font(13, QFont::DemiBold);
}

} // namespace

Keycap::Keycap(const QString& key, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Room under the cap for its edge.
    resize(sizeHint().width(), sizeHint().height() + 2);
}

QSize Keycap::sizeHint() const
{
    const double text = QFontMetricsF(keyFont()).horizontalAdvance(m_key);
    return QSizeF(PillGeometry::keycapWidth(text), PillGeometry::keycapSize).toSize();
}

void Keycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cap(0, 0, width(), PillGeometry::keycapSize);
    constexpr double radius = 7;
    QPainterPath shape;
    shape.addRoundedRect(cap, radius, radius);
    // The key's edge: a hard shadow 1.5 under the cap, seen through its faint face.
    painter.fillPath(shape.translated(0, 1.5), QuickLook::black(0.4));
    painter.fillPath(shape, QuickLook::white(0.12));
    painter.setPen(QPen(QuickLook::white(0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setFont(keyFont());
    painter.setPen(QuickLook::white(0.85));
    painter.drawText(cap, Qt::AlignCenter, m_key);
}

} // namespace morphlane
