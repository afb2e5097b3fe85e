#pragma once

#include "SceneKit.h"
#include "SceneWidget.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>

namespace morphlane {

class OnboardingModel;

/// The permissions step: the three permissions the shortcut needs as round nodes wired to a central disc. A node
/// is a button that asks for its permission while it is missing; a granted one turns into a coloured check mark,
/// its beam marches towards the disc and two more of the disc's dots light up. With all three the heading reads
/// "Connected." and the disc breathes and turns. The scene follows the model's polled permissions live.
class ConnectScene final : public SceneWidget {
public:
    explicit ConnectScene(OnboardingModel& model, QWidget* parent = nullptr);

    struct Node {
        QString title;
        QString detail;
        const char* symbol;
        QColor color;
        /// The badge's centre from the scene's centre.
        QPointF at;
    };
    /// The three nodes: keyboard access, reading the selection, the folders.
    static const std::array<Node, 3>& nodes();
    /// Whether node `i` is granted in `model`.
    static bool granted(const OnboardingModel& model, int i);
    /// Whether dot `i` (0 … 5) of the disc is lit with `granted` permissions: two more per permission.
    static bool dotLit(int i, int granted) { return i < 2 * granted; }
    /// The centre of dot `i` from the disc's centre at time t; the ring turns at 0.9 rad/s once all is granted.
    static QPointF dotOffset(int i, double t, bool ready);
    /// The area a node takes (badge, title, detail and pill), from the scene's centre; clicks inside it ask.
    static QRectF nodeArea(int i);

protected:
    void paintScene(QPainter& painter, double t) override;
    std::optional<quint64> stillLook(double t) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow(double now);
    void paintHeading(QPainter& painter, QPointF centre, double t);
    void paintBeam(QPainter& painter, QPointF from, QPointF to, const QColor& color, double on, double t);
    void paintCore(QPainter& painter, QPointF centre, double t);
    void paintNode(QPainter& painter, QPointF centre, int i, double t);

    QPointer<OnboardingModel> m_model;
    bool m_seen = false;
    std::array<SceneKit::Tween, 3> m_on;
    std::array<SceneKit::Tween, 3> m_beam;
    std::array<SceneKit::Tween, 6> m_dots;
    SceneKit::Tween m_glow;
    SceneKit::Tween m_ready;
    SceneKit::Tween m_heading;
};

} // namespace morphlane
