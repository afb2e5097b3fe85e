#include "SceneWidget.h"

#include "FrameDiff.h"
#include "SceneKit.h"

#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>

#include <cmath>

namespace morphlane {

SceneWidget::SceneWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    m_clock.start();
}

double SceneWidget::sceneTime() const
{
    if (m_held)
        return *m_held;
    return m_offset + static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
}

void SceneWidget::holdAt(double t)
{
    m_held = t;
    m_frameShown = false;
    update();
}

void SceneWidget::release()
{
    if (!m_held)
        return;
    m_offset = *m_held;
    m_held.reset();
    m_clock.restart();
}

void SceneWidget::paintAt(QPainter& painter, double t)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(offsetAfterDrift());
    SceneKit::applyDrift(painter, centre(), driftTime(t));
    paintScene(painter, t);
    painter.restore();
}

QPointF SceneWidget::toScene(QPointF widgetPoint) const
{
    const SceneKit::Drift d = SceneKit::drift(driftTime(sceneTime()));
    return (widgetPoint - offsetAfterDrift() - d.offset - centre()) / d.scale;
}

double SceneWidget::driftTime(double t)
{
    return std::floor(t / driftStep) * driftStep;
}

QRegion SceneWidget::advance()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_spare.size() != pixels)
        m_spare = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_spare.setDevicePixelRatio(ratio);
    m_spare.fill(Qt::transparent);
    {
        QPainter painter(&m_spare);
        const double t = sceneTime();
        FrameDiff::inBands(rect(), [&](const QRect& band) {
            painter.setClipRect(band);
            paintAt(painter, t);
        });
    }
    const QRegion changed = m_frameShown ? FrameDiff::changed(m_frame, m_spare) : QRegion(rect());
    std::swap(m_frame, m_spare);
    m_frameShown = true;
    if (!changed.isEmpty())
        update(changed);
    return changed;
}

void SceneWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_frameShown) {
        // The frame `advance()` drew: the screen gets exactly the pixels it compared.
        const qreal ratio = m_frame.devicePixelRatio();
        for (const QRect& part : event->region())
            FrameDiff::inBands(part, [&](const QRect& band) {
                painter.drawImage(band, m_frame, QRectF(band.topLeft() * ratio, QSizeF(band.size()) * ratio));
            });
        return;
    }
    paintAt(painter, sceneTime());
}

void SceneWidget::hideEvent(QHideEvent* event)
{
    m_frameShown = false;
    QWidget::hideEvent(event);
}

void SceneWidget::moveEvent(QMoveEvent* event)
{
    // A scene taking part in a step change is drawn through the scene layer's pictures of it, at its time.
    m_frameShown = false;
    QWidget::moveEvent(event);
}

void SceneWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_offset = 0;
    m_clock.restart();
    m_frameShown = false;
    appeared();
}

} // namespace morphlane
