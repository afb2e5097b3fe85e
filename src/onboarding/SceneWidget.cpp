#include "SceneWidget.h"

#include "SceneKit.h"

#include <QPainter>
#include <QShowEvent>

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
    SceneKit::applyDrift(painter, centre(), t);
    paintScene(painter, t);
    painter.restore();
}

QPointF SceneWidget::toScene(QPointF widgetPoint) const
{
    const SceneKit::Drift d = SceneKit::drift(sceneTime());
    return (widgetPoint - offsetAfterDrift() - d.offset - centre()) / d.scale;
}

void SceneWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAt(painter, sceneTime());
}

void SceneWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_offset = 0;
    m_clock.restart();
    appeared();
}

} // namespace morphlane
