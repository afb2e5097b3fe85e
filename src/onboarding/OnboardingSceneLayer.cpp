#include "OnboardingSceneLayer.h"

#include "OnboardingGeometry.h"
#include "SceneKit.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace morphlane {
namespace {

// Scenes taking part in a change stand here, outside the layer, where nothing of them reaches the screen.
QPoint offstage(const QWidget& layer)
{
    return {-4 * std::max(layer.width(), 1), 0};
}

} // namespace

OnboardingSceneLayer::OnboardingSceneLayer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

OnboardingSceneLayer::~OnboardingSceneLayer() = default;

void OnboardingSceneLayer::setScene(std::unique_ptr<QWidget> scene, bool forward, bool animated, double now)
{
    finishTransition();
    scene->setParent(this);
    scene->setGeometry(rect());
    if (animated && m_scene) {
        m_leaving = std::move(m_scene);
        m_leaving->move(offstage(*this));
        scene->move(offstage(*this));
        m_entering = true;
        m_forward = forward;
        m_start = now;
        m_progress = 0;
    }
    m_scene = std::move(scene);
    m_scene->show();
    update();
}

void OnboardingSceneLayer::tick(double now)
{
    if (!isTransitioning())
        return;
    const double elapsed = now - m_start;
    m_progress = SceneKit::springProgress(elapsed, springResponse, springDamping);
    if (elapsed >= transitionSeconds)
        finishTransition();
    update();
}

void OnboardingSceneLayer::finishTransition()
{
    if (!isTransitioning())
        return;
    m_leaving.reset();
    m_entering = false;
    m_progress = 1;
    if (m_scene)
        m_scene->move(0, 0);
    update();
}

void OnboardingSceneLayer::resizeEvent(QResizeEvent*)
{
    for (QWidget* scene : {m_scene.get(), m_leaving.get()}) {
        if (scene)
            scene->setGeometry(isTransitioning() ? QRect(offstage(*this), size()) : rect());
    }
}

void OnboardingSceneLayer::paintEvent(QPaintEvent*)
{
    if (!isTransitioning())
        return;
    QPainter painter(this);
    const auto phases = OnboardingGeometry::transitionPhases(m_progress, m_forward);
    if (m_leaving)
        paintZoomed(painter, *m_leaving, phases.outgoing);
    if (m_scene)
        paintZoomed(painter, *m_scene, phases.incoming);
}

void OnboardingSceneLayer::paintZoomed(QPainter& painter, QWidget& scene, double phase)
{
    const auto look = OnboardingGeometry::zoomThrough(phase);
    if (look.opacity <= 0.002)
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    scene.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    if (look.blur >= 1) {
        // A blur that costs two scalings: down by about a third of the radius, then smoothly back up. The scene
        // is in motion and fading while it is blurred, so the softer kernel does not show.
        const double factor = std::clamp(look.blur / 3, 1.0, 8.0);
        const QSize small = (QSizeF(picture.size()) / factor).toSize().expandedTo(QSize(1, 1));
        picture = picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(look.opacity);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);
    painter.drawPixmap(0, 0, picture);
    painter.restore();
}

} // namespace morphlane
