#pragma once

#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace morphlane::test {

/// A widget that asks for a repaint every 16 ms, as the drop window's turning ring does, and counts its paints.
class AnimatedWidget : public QWidget {
public:
    explicit AnimatedWidget(QWidget* parent)
        : QWidget(parent)
    {
        connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_frames.start(16);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), QColor::fromHsv(paints * 7 % 360, 200, 220));
    }

private:
    QTimer m_frames;
};

} // namespace morphlane::test
