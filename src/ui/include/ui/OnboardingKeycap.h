#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace morphlane {

/// One key of the shortcut drawn as a keycap: `k` is the key's name ("Shift", "Ctrl", "F5", "K", "Space"),
/// `size` the cap's height, `press` how far it is down (0 up, 1 fully pressed) and `glow` the lit blue variant.
/// The widget is the cap's frame plus room for its shadows and its travel (`capRect` gives the cap). Shadows are
/// blurred once and kept, so animating `press` costs no blur. GUI thread only.
class OnboardingKeycap final : public QWidget {
public:
    explicit OnboardingKeycap(const QString& k, qreal size, qreal press = 0, bool glow = false,
                              QWidget* parent = nullptr);

    QString key() const { return m_k; }
    void setKey(const QString& k);
    qreal capSize() const { return m_size; }
    void setCapSize(qreal size);
    qreal press() const { return m_press; }
    void setPress(qreal press);
    bool glow() const { return m_glow; }
    void setGlow(bool glow);

    /// The cap's frame when it is up, in widget coordinates.
    QRectF capRect() const;
    QSize sizeHint() const override;

    /// Paints a keycap whose frame, when up, has its top left at `topLeft`; the shadows reach outside the frame.
    static void paint(QPainter& painter, const QPointF& topLeft, const QString& k, qreal size, qreal press, bool glow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QString m_k;
    qreal m_size;
    qreal m_press;
    bool m_glow;
};

} // namespace morphlane
