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
    m_wholeNext = true;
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
    const double t = sceneTime();
    const double drift = driftTime(t);
    const bool driftStepped = drift != m_frameDrift;
    m_frameDrift = drift;
    // Motion seen in the last second; a moving part keeps a margin for its next frames.
    while (!m_moved.empty() && (m_moved.front().first < t - 1 || m_moved.front().first > t))
        m_moved.pop_front();
    QRect watched;
    for (const auto& [when, area] : m_moved)
        watched |= area.adjusted(-8, -8, 8, 8);
    watched &= rect();

    QRegion changed;
    m_frameTime = t;
    const bool whole = !m_frameShown || m_wholeNext || t < openingSeconds || driftStepped || m_afterDriftStep;
    if (whole)
        drawWhole(t, changed);
    else if (!watched.isEmpty())
        drawPart(t, watched, changed);
    m_wholeNext = false;
    m_afterDriftStep = driftStepped;
    // A drift step moves everything a little: it says nothing about what moves by itself.
    if (!driftStepped && !changed.isEmpty())
        m_moved.emplace_back(t, changed.boundingRect());
    m_frameShown = true;
    if (!changed.isEmpty())
        update(changed);
    return changed;
}

void SceneWidget::drawWhole(double t, QRegion& changed)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_spare.size() != pixels)
        m_spare = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_spare.setDevicePixelRatio(ratio);
    m_spare.fill(Qt::transparent);
    const bool layered = keepStill(t);
    {
        QPainter painter(&m_spare);
        FrameDiff::inBands(rect(), [&](const QRect& band) { paintBand(painter, t, band, layered); });
    }
    changed = m_frameShown ? FrameDiff::changed(m_frame, m_spare) : QRegion(rect());
    std::swap(m_frame, m_spare);
}

void SceneWidget::drawPart(double t, const QRect& area, QRegion& changed)
{
    const qreal ratio = m_frame.devicePixelRatio();
    const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
    if (m_part.size() != pixels.size())
        m_part = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    m_part.setDevicePixelRatio(ratio);
    m_part.fill(Qt::transparent);
    const bool layered = keepStill(t);
    {
        QPainter painter(&m_part);
        painter.translate(-area.topLeft());
        FrameDiff::inBands(area, [&](const QRect& band) { paintBand(painter, t, band, layered); });
    }
    QImage before = m_frame.copy(pixels);
    before.setDevicePixelRatio(ratio);
    changed = FrameDiff::changed(before, m_part).translated(area.topLeft());
    if (changed.isEmpty())
        return;
    QPainter into(&m_frame);
    into.setCompositionMode(QPainter::CompositionMode_Source);
    into.drawImage(area.topLeft(), m_part);
}

void SceneWidget::paintLayer(QPainter& painter, double t, Layer layer)
{
    m_layer = layer;
    paintAt(painter, t);
    m_layer.reset();
}

void SceneWidget::paintBand(QPainter& painter, double t, const QRect& band, bool layered)
{
    painter.setClipRect(band);
    if (!layered) {
        paintAt(painter, t);
        return;
    }
    // The kept pictures are copied pixel for pixel; only the moving parts are drawn.
    const qreal ratio = m_below.devicePixelRatio();
    const QRectF source(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(band, m_below, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintLayer(painter, t, Layer::moving);
    painter.drawImage(band, m_above, source);
}

bool SceneWidget::keepStill(double t)
{
    const std::optional<quint64> look = t < openingSeconds ? std::nullopt : stillLook(t);
    if (!look) {
        m_stillKey = {};
        return false;
    }
    const qreal ratio = devicePixelRatioF();
    const StillKey key{driftTime(t), *look, (QSizeF(size()) * ratio).toSize(), ratio};
    if (key == m_stillKey)
        return true;
    m_stillKey = key;
    for (auto [picture, layer] : {std::pair{&m_below, Layer::below}, std::pair{&m_above, Layer::above}}) {
        if (picture->size() != key.pixels)
            *picture = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
        picture->setDevicePixelRatio(ratio);
        picture->fill(Qt::transparent);
        QPainter painter(picture);
        FrameDiff::inBands(rect(), [&](const QRect& band) {
            painter.setClipRect(band);
            paintLayer(painter, t, layer);
        });
    }
    return true;
}

bool SceneWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Enter:
    case QEvent::Leave: m_wholeNext = true; break;
    default: break;
    }
    return QWidget::event(event);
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
    m_stillKey = {};
    m_below = QImage();
    m_above = QImage();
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
