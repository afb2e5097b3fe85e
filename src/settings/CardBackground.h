#pragma once

#include <QWidget>

class QPainter;

namespace morphlane {

/// The background of a settings card: a rounded rectangle (radius 16) filled white at 5.5 % with a 1-pixel border
/// inside its edge in white at 8 %. It fills the whole widget. GUI thread only.
class CardBackground final : public QWidget {
public:
    explicit CardBackground(QWidget* parent = nullptr);

    static constexpr qreal cornerRadius = 16;

    /// Paints the background in `rect`, for widgets that carry it behind their own content.
    static void paint(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace morphlane
