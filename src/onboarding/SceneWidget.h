#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QPainter;

namespace morphlane {

/// The base of the guide's scenes: a transparent widget that draws its scene from the scene time alone, the
/// seconds since the scene came on screen (its clock restarts at every showing). Every frame is drawn with the
/// scene's drift applied about the widget's centre. It keeps no timer: the guide window repaints it at the
/// display's rate while it is visible. GUI thread only.
class SceneWidget : public QWidget {
public:
    explicit SceneWidget(QWidget* parent = nullptr);

    /// The scene time now: seconds since the scene came on screen, or the time it is held at.
    double sceneTime() const;
    /// Holds the scene at `t` (for pictures and measurements); the scene's own actions still run.
    void holdAt(double t);
    /// Lets the clock run again from `t`.
    void release();

    /// Draws the scene at its time `t` into `painter`, whose origin is the scene's top left (the drift included).
    void paintAt(QPainter& painter, double t);

protected:
    /// Draws the layers of the scene; the painter has the drift applied already.
    virtual void paintScene(QPainter& painter, double t) = 0;
    /// The scene's appear action, run each time it comes on screen.
    virtual void appeared() {}
    /// A fixed offset of the whole scene applied after its drift.
    virtual QPointF offsetAfterDrift() const { return {}; }
    /// The centre of the scene area (where offsets are measured from).
    QPointF centre() const { return QRectF(rect()).center(); }
    /// A point of the widget as an offset from the scene's centre in the scene's own coordinates (the drift of the
    /// scene time now undone), for pointer events.
    QPointF toScene(QPointF widgetPoint) const;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QElapsedTimer m_clock;
    std::optional<double> m_held;
    double m_offset = 0;
};

} // namespace morphlane
