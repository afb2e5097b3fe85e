#pragma once

#include <QWidget>

#include <memory>

namespace morphlane {

/// The guide's scene layer: holds the scene of the current step and, during a step change, zooms the old scene
/// out and the new one in (the spring of the change drives both; see `OnboardingGeometry::zoomThrough`). While
/// the change runs both scenes stand outside the layer, so they are drawn only through this layer's pictures of
/// them; at rest the current scene draws itself. GUI thread only.
class OnboardingSceneLayer final : public QWidget {
public:
    /// The step change's spring: response 0.6 s, damping fraction 0.88.
    static constexpr double springResponse = 0.6;
    static constexpr double springDamping = 0.88;
    /// By then the spring has come to rest (its swing is below a thousandth).
    static constexpr double transitionSeconds = 1.0;

    explicit OnboardingSceneLayer(QWidget* parent = nullptr);
    ~OnboardingSceneLayer() override;

    /// Shows `scene`; with `animated` the current one zooms away and `scene` zooms in, `forward` choosing the way,
    /// starting at `now` (seconds on the caller's clock).
    void setScene(std::unique_ptr<QWidget> scene, bool forward, bool animated, double now);
    QWidget* scene() const { return m_scene.get(); }
    bool isTransitioning() const { return m_leaving != nullptr || m_entering; }
    /// Moves the change on to `now`; ends it once the spring has come to rest.
    void tick(double now);
    /// Ends a running change at once.
    void finishTransition();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintZoomed(QPainter& painter, QWidget& scene, double phase);

    std::unique_ptr<QWidget> m_scene;
    std::unique_ptr<QWidget> m_leaving;
    bool m_entering = false;
    bool m_forward = true;
    double m_start = 0;
    double m_progress = 0;
};

} // namespace morphlane
