#pragma once

#include <QWidget>

class QPainter;

namespace morphlane {

/// The application's mark drawn in code: a dark rounded tile with a rim, the six brand dots and a white centre
/// dot. `size` is the side of the square mark; `spread` places the dots (1 = their normal place, 0 = all at the
/// centre; at 0.05 or less they are not drawn). The widget is fixed to the mark's size. GUI thread only.
class LogoMark final : public QWidget {
public:
    explicit LogoMark(qreal size = 60, qreal spread = 1, QWidget* parent = nullptr);

    qreal markSize() const { return m_size; }
    void setMarkSize(qreal size);
    qreal spread() const { return m_spread; }
    void setSpread(qreal spread);

    QSize sizeHint() const override;

    /// Paints the mark centred on `centre`, for views that draw it themselves.
    static void paint(QPainter& painter, const QPointF& centre, qreal size, qreal spread);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    qreal m_spread;
};

} // namespace morphlane
