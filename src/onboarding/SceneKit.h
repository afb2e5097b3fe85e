#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>

class QPainter;

namespace morphlane::SceneKit {

// The guide's scenes are drawn afresh on every frame from one number, the scene time t in seconds since the scene
// came on screen; these are the closed-form pieces their timelines are written with. All pure.

/// 1 − (1 − p)³ with p = (t − from) / (to − from) clamped to [0, 1]: 0 before `from`, 1 after `to`.
double easeOutRamp(double t, double from, double to);
/// 4p³ for p < 0.5, else 1 − (2 − 2p)³ / 2 (same clamped p).
double easeInOutRamp(double t, double from, double to);
/// 1 + 2.70158·(p − 1)³ + 1.70158·(p − 1)² (same clamped p): 0 at the start, overshoots to about 1.1, settles at 1.
double backOutRamp(double t, double from, double to);
/// Something that fades out over [from, to]: 1 − easeOutRamp.
inline double fadeOut(double t, double from, double to)
{
    return 1 - easeOutRamp(t, from, to);
}

/// The six colours of the scenes: the colours of JPEG, HEIC, PNG, MP3, GIF and PDF, in that order.
const std::array<QColor, 6>& formatColors();
/// `formatColors()[i mod 6]`.
QColor formatColor(int i);

/// White and black at an opacity from 0 to 1 (clamped).
QColor white(double opacity);
QColor black(double opacity);
/// An sRGB colour from components 0 to 1.
QColor rgb(double red, double green, double blue, double opacity = 1);
/// `color` at `opacity` times its own.
QColor faded(QColor color, double opacity);

/// The standard shading of a single colour over `rect`: a little lighter at the top, a little darker below.
QLinearGradient shading(const QColor& color, const QRectF& rect);
/// Paints the blurred disc of `diameter` centred on `centre` in `color` (a glow or a round shadow), blurred by
/// `blurRadius`; the picture is made once per size, colour and radius and kept.
void paintBlurredDisc(QPainter& painter, QPointF centre, double diameter, const QColor& color, double blurRadius);
/// The same disc, drawn `scale` times as large: animated sizes reuse the one picture instead of blurring anew.
void paintBlurredDisc(QPainter& painter, QPointF centre, double diameter, const QColor& color, double blurRadius,
                      double scale);

/// Whether anything drawn inside `area` (in the painter's current coordinates) can land inside the painter's clip.
/// A scene is drawn band by band, each band a clip: the parts of it outside the band are skipped, as everything
/// they would draw there is clipped away.
bool reaches(const QPainter& painter, const QRectF& area);

/// Fills the disc of `radius` centred on `centre` with `color` at the painter's opacity, anti-aliased, leaving out
/// the disc of `hole` (a ring; 0: none). Into a 32-bit picture under a scale and a move (the scenes' frames) the
/// pixels are written here, row by row: the raster engine would hand a fill of this many spans to its worker
/// threads and wait for them, which on a busy machine costs more than the fill. Elsewhere the painter fills it.
void fillDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double hole = 0);

/// A disc of `diameter` centred on `centre` filled with `fill` (no fill when invalid), its border stroked inside
/// the edge `borderWidth` wide in `border`. Leaves the painter's pen and brush empty.
void paintDisc(QPainter& painter, QPointF centre, double diameter, const QBrush& fill, const QColor& border,
               double borderWidth = 1);

/// Draws `text` in `rect` with the alignment and wrapping `flags` (Qt::AlignmentFlag, Qt::TextWordWrap) as
/// `QPainter::drawText` would, from a picture made once per text, font, colour, flags and size and kept: the
/// scenes' slow push-in changes the painter's scale every frame, which would otherwise rasterise every glyph
/// anew each frame. Vary the opacity with the painter's, not the colour's.
void paintText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
               const QColor& color);
/// The height `text` takes in `font` wrapped to `width` (remembered per text, font and width).
double wrappedHeight(const QString& text, const QFont& font, double width);

/// The desktop's general font at `pixels` logical pixels and `weight`.
QFont systemFont(double pixels, QFont::Weight weight = QFont::Normal);

/// The slow push-in and sway applied to every scene: scale about the scene's centre, then offset.
struct Drift {
    double scale = 1;
    QPointF offset;
};
/// Scale 1 + 0.004·min(t, 12), offset (4·sin(t / 3.1), 3·cos(t / 3.7)).
Drift drift(double t);
/// Applies the drift of time t to `painter` for a scene whose centre is `centre`.
void applyDrift(QPainter& painter, QPointF centre, double t);

/// How one word of a word-by-word reveal looks at a moment.
struct WordLook {
    double opacity = 0;
    /// Blur radius in logical pixels.
    double blur = 0;
    /// How far below its place the word stands.
    double offsetY = 0;
};
/// Word `index` of a reveal that starts at `at` with `gap` seconds between words, in text of `size`: it fades in,
/// sharpens from a blur of 12 and rises 0.25·size into place over 0.55 s.
WordLook wordLook(int index, double at, double gap, double size, double t);
/// The words of `text`: split at spaces, empty pieces dropped.
QStringList words(const QString& text);

/// Progress from 0 to 1 of a damped spring released `elapsed` seconds ago towards its target: `response` is the
/// period of the undamped oscillation, `damping` the damping fraction (1 critical, below 1 overshoots).
double springProgress(double elapsed, double response, double damping);
/// Progress from 0 to 1 of an ease-out (cubic) curve of `duration` seconds; likewise ease-in-out.
double easeOutProgress(double elapsed, double duration);
double easeInOutProgress(double elapsed, double duration);

/// A value that moves to a new target along a curve, evaluated at any time: the scenes keep one per animated
/// property and read it at the frame's time, so nothing is stepped from frame to frame.
class Tween final {
public:
    enum class Curve { spring, easeOut, easeInOut };

    explicit Tween(double value = 0)
        : m_from(value)
        , m_to(value)
    {
    }

    /// Sets off at time `now` from where the value stands then towards `target`; a target equal to the current
    /// one changes nothing. `duration` is the spring's response or the curve's length; `delay` waits first.
    void animateTo(double target, double now, Curve curve, double duration, double damping = 1, double delay = 0);
    /// Jumps to `value`.
    void set(double value);
    double target() const { return m_to; }
    double value(double now) const;
    /// Whether the value still moves at `now`.
    bool moving(double now) const;

private:
    double m_from;
    double m_to;
    double m_start = 0;
    double m_duration = 0;
    double m_damping = 1;
    Curve m_curve = Curve::easeOut;
};

} // namespace morphlane::SceneKit
