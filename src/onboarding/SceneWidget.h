#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <optional>
#include <utility>

class QPainter;

namespace morphlane {

/// The base of the guide's scenes: a transparent widget that draws its scene from the scene time alone, the
/// seconds since the scene came on screen (its clock restarts at every showing). Every frame is drawn with the
/// scene's drift applied about the widget's centre. It keeps no timer: the guide window calls `advance()` at the
/// display's rate while it is visible, which draws the frame into a picture and repaints on screen only the part
/// that differs from the frame before. GUI thread only.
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

    /// Draws the frame of the scene time now into the scene's picture and asks for a repaint of the part that
    /// differs from the previous frame; answers that part (empty when no pixel changed). The whole scene is drawn
    /// during its opening (`openingSeconds`), at each step of the drift and the frame after it, and after the
    /// model or the pointer changed something (`redrawWhole`); in between only the part where pixels changed
    /// during the last second is drawn (nothing when nothing moved), so motion that starts elsewhere shows from
    /// the next step of the drift on.
    QRegion advance();
    /// Draws the whole scene at the next `advance()`.
    void redrawWhole() { m_wholeNext = true; }
    /// The drift's clock: the scene time in steps of `driftStep`. The push-in and sway move a fraction of a pixel
    /// per display frame (a third of a pixel per step at most); stepping them keeps a still scene still between
    /// the steps.
    static double driftTime(double t);
    static constexpr double driftStep = 0.2;
    static constexpr double openingSeconds = 5;

    /// The three layers of a scene that keeps its still parts: what is drawn before the moving parts, the moving
    /// parts, and what is drawn over them.
    enum class Layer { below, moving, above };
    /// The last frame `advance()` drew (device pixels, the widget's pixel ratio) and its scene time.
    const QImage& frame() const { return m_frame; }
    double frameTime() const { return m_frameTime; }

protected:
    /// Draws the layers of the scene; the painter has the drift applied already.
    virtual void paintScene(QPainter& painter, double t) = 0;
    /// The scene's appear action, run each time it comes on screen.
    virtual void appeared() {}
    /// A scene whose parts mostly hold still after its opening splits its drawing into layers (see `drawing()`) and
    /// answers here, at a time after the opening, a number that changes whenever its still layers would look
    /// different; none while they change. With a number, `advance()` draws the layers below and above the moving
    /// parts once per step of the drift and look, keeps them as pictures, and draws only the moving parts between
    /// them in every frame. Their order must not matter where a moving part and a still layer's part overlap.
    virtual std::optional<quint64> stillLook(double t)
    {
        Q_UNUSED(t);
        return std::nullopt;
    }
    /// Whether the drawing under way includes `layer`: every layer, except while `advance()` draws a kept layer
    /// or the moving parts between them.
    bool drawing(Layer layer) const { return !m_layer || *m_layer == layer; }
    /// A fixed offset of the whole scene applied after its drift.
    virtual QPointF offsetAfterDrift() const { return {}; }
    /// The centre of the scene area (where offsets are measured from).
    QPointF centre() const { return QRectF(rect()).center(); }
    /// A point of the widget as an offset from the scene's centre in the scene's own coordinates (the drift of the
    /// scene time now undone), for pointer events.
    QPointF toScene(QPointF widgetPoint) const;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    QElapsedTimer m_clock;
    // The last frame drawn by `advance()` and the one before (reused, so a frame allocates nothing); `m_frame`
    // stands for what the screen shows while `m_frameShown` holds.
    QImage m_frame;
    QImage m_spare;
    QImage m_part;
    bool m_frameShown = false;
    bool m_wholeNext = true;
    double m_frameDrift = -1;
    bool m_afterDriftStep = false;
    // Where pixels changed in frames without a drift step, and when: the part drawn between whole frames.
    std::deque<std::pair<double, QRect>> m_moved;

    void drawWhole(double t, QRegion& changed);
    void drawPart(double t, const QRect& area, QRegion& changed);
    // One band of a frame: the whole scene, or the kept layers with the moving parts drawn between them.
    void paintBand(QPainter& painter, double t, const QRect& band, bool layered);
    void paintLayer(QPainter& painter, double t, Layer layer);
    // Draws the kept layers anew when the drift stepped or their look changed; false when the scene is drawn whole.
    bool keepStill(double t);
    std::optional<Layer> m_layer;
    double m_frameTime = 0;
    // The kept layers below and above the moving parts, and what they show.
    struct StillKey {
        double drift = -1;
        quint64 look = 0;
        QSize pixels;
        qreal ratio = 0;
        bool operator==(const StillKey&) const = default;
    };
    StillKey m_stillKey;
    QImage m_below;
    QImage m_above;
    std::optional<double> m_held;
    double m_offset = 0;
};

} // namespace morphlane
