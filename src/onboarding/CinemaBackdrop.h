#pragma once

#include "SceneKit.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPainter;

namespace morphlane {

class OnboardingModel;

/// The backdrop behind every step of the guide: black, three large blurred colour blobs drifting slowly on the
/// absolute clock (so they move on across step changes), and a vignette. How bright the blobs are depends on the
/// step and, on the permissions step, on how many permissions are granted; a change of brightness (and of the
/// third blob's colour, red on the problem step) eases in and out over 0.9 s. The blobs are drawn at a quarter
/// of the resolution and scaled up (they hold no detail), so a frame costs no blur. The blobs drift a few pixels
/// a second with edges 150 pixels soft, so they are moved on in steps of `driftStep`; the picture is kept and
/// drawn anew only when a step, the brightness or the colour changed. GUI thread only.
class CinemaBackdrop final : public QWidget {
public:
    /// A backdrop that follows `model`'s step and granted count by itself (when given).
    explicit CinemaBackdrop(OnboardingModel* model = nullptr, QWidget* parent = nullptr);

    /// Shows step `step` (0 hello … 4 finale) with `lit` permissions granted.
    void setStep(int step, int lit);
    int step() const { return m_step; }

    /// Holds the blobs at absolute time `seconds` (for pictures and measurements); changes still animate.
    void holdAt(double seconds) { m_held = seconds; }

    /// The blobs' opacity now, and the third blob's colour.
    double strengthNow() const;
    QColor thirdColorNow() const;

    /// Draws the picture anew when it changed since the last one and asks for a repaint; answers whether it did.
    bool advance();

    /// The blobs move on in steps this long.
    static constexpr double driftStep = 1.0 / 15;
    /// Seconds since 00:00:00 UTC on 1 January 2001, the clock the blobs move on.
    static double absoluteSeconds();
    /// The blobs' opacity for a step: hello 0.26, problem 0.12, try-it 0.24, permissions 0.14 + 0.1 · lit,
    /// finale 0.55.
    static double strength(int step, int lit);
    /// The colour of blob `index` (0 … 2) on `step`.
    static QColor blobColor(int index, int step);
    /// The centre of blob `index` at absolute time `seconds`, as an offset from the view's centre.
    static QPointF blobOffset(int index, double seconds);
    /// Draws the backdrop into `area` at absolute time `seconds`.
    static void paint(QPainter& painter, const QRectF& area, double seconds, double strength, const QColor& third);
    /// The backdrop of an `area` of that size at a quarter of its resolution, in a buffer kept for the next call.
    static const QImage& smallPicture(QSizeF area, double seconds, double strength, const QColor& third);
    /// Draws `small` (from `smallPicture`) scaled up smoothly into `area`.
    static void paintSmall(QPainter& painter, const QRectF& area, const QImage& small);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<OnboardingModel> m_model;
    int m_step = 0;
    int m_lit = 0;
    SceneKit::Tween m_strength;
    SceneKit::Tween m_red; // 0 orange, 1 red: the third blob's colour
    std::optional<double> m_held;
    double now() const;

    // What the kept picture shows: the blobs' time step, their opacity and the third colour's mix.
    struct Key {
        double step = -1;
        double strength = -1;
        double red = -1;
        QSize size;
        bool operator==(const Key&) const = default;
    };
    Key keyNow() const;
    void refresh();
    QImage m_picture;
    Key m_pictureKey;
};

} // namespace morphlane
