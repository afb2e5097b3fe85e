#pragma once

#include "SceneWidget.h"

#include <QPointF>
#include <QString>

#include <array>

namespace morphlane {

/// The problem step: eight chips with the annoyances of web converters float around "You've been converting
/// files the hard way.", are drawn into the centre where they dissolve into coloured dots, and "There's a better
/// way." follows.
class ProblemScene final : public SceneWidget {
public:
    explicit ProblemScene(QWidget* parent = nullptr);

    struct Junk {
        const char* text;
        bool ad;
    };
    /// The eight chips.
    static const std::array<Junk, 8>& junk();

    /// Chip `i` at time t.
    struct Chip {
        /// From the scene's centre (before the scene's own offset).
        QPointF offset;
        double pillOpacity = 0;
        double pillScale = 0;
        /// Degrees.
        double rotation = 0;
        double dotOpacity = 0;
    };
    static Chip chip(int i, double t);

protected:
    void paintScene(QPainter& painter, double t) override;
    QPointF offsetAfterDrift() const override { return {0, -18}; }

private:
    static void paintChip(QPainter& painter, QPointF centre, int i, double t);
};

} // namespace morphlane
