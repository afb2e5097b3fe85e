#include "KeysScene.h"

#include "BlurWords.h"
#include "DeskFile.h"
#include "app/Preferences.h"
#include "ui/LookGeometry.h"
#include "ui/OnboardingKeycap.h"
#include "ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using namespace SceneKit;
using Practice = OnboardingModel::Practice;

constexpr double ringK = 0.95;
constexpr double keycapSize = 124;
constexpr double keycapSpacing = 22;
// The keycaps' row never grows wider than this; longer key names make the caps smaller.
constexpr double keycapRowLimit = 640;
const QPointF headingAt(0, -168);
const QPointF ringAt(0, 42);
const QPointF resultAt(0, 30);

Shortcut storedShortcut()
{
    return Preferences::shared().shortcut();
}

// The keycap size that keeps the row of `keys` within the limit.
double capSize(const QStringList& keys)
{
    double width = keycapSpacing * std::max<qsizetype>(0, keys.size() - 1);
    for (const QString& k : keys)
        width += look::keycapFrame(k, keycapSize).width();
    return width <= keycapRowLimit ? keycapSize : keycapSize * keycapRowLimit / width;
}

} // namespace

KeysScene::KeysScene(OnboardingModel& model, QWidget* parent)
    : SceneWidget(parent)
    , m_model(&model)
    , m_ring(model)
    , m_headline(1)
{
}

QString KeysScene::caption(Practice practice, const Shortcut& shortcut)
{
    switch (practice) {
    case Practice::waiting:
        return shortcut.keyCode
                   ? QStringLiteral("Press %1 on your keyboard").arg(shortcut.text())
                   : QStringLiteral("Press %1 on your keyboard, together, then let go").arg(shortcut.text());
    case Practice::open: return QStringLiteral("Point at a circle and click");
    case Practice::working: return QStringLiteral("Right here on your computer. Nothing is uploaded.");
    case Practice::done:
        return QStringLiteral("Saved next to the original. It works exactly like this in the file manager.");
    }
    return {};
}

QString KeysScene::headline(Practice practice)
{
    switch (practice) {
    case Practice::waiting: return QStringLiteral("Just tap.");
    case Practice::open: return QStringLiteral("Pick a format.");
    case Practice::working: return QStringLiteral("Converting…");
    case Practice::done: return QStringLiteral("Done.");
    }
    return {};
}

QString KeysScene::outputName(int choice)
{
    if (choice == 3)
        return QStringLiteral("Sunset (smaller).heic");
    const auto& options = OnboardingModel::practiceOptions();
    return QStringLiteral("Sunset.") + options[static_cast<std::size_t>(std::clamp(choice, 0, 3))].extension;
}

KeysScene::Spark KeysScene::spark(int i, double burst)
{
    const double theta = 2 * std::numbers::pi * i / 26 + 0.2 * (i % 3);
    const double reach = 110 + (37 * i) % 90;
    Spark s;
    s.offset = QPointF(burst * reach * std::cos(theta), burst * reach * std::sin(theta));
    s.diameter = (i % 4) * 2 + 5;
    s.opacity = burst > 0 && burst < 1 ? 1 - burst : 0;
    return s;
}

double KeysScene::keycapPop(int i, double t)
{
    return backOutRamp(t, 0.45 + 0.12 * i, 0.85 + 0.12 * i);
}

bool KeysScene::showsOutput(double t) const
{
    return m_doneAt && t >= *m_doneAt + 0.9;
}

namespace {
BlurWords headlineWords(Practice practice)
{
    switch (practice) {
    case Practice::waiting: return {KeysScene::headline(practice), 0.15, 50, false, 0.12};
    case Practice::open:
    case Practice::working: return {KeysScene::headline(practice), 0, 44, false, 0.12};
    case Practice::done: return {KeysScene::headline(practice), 0, 50, true, 0.12};
    }
    return {};
}
} // namespace

void KeysScene::follow(double now)
{
    if (!m_model)
        return;
    const Practice practice = m_model->practice();
    if (!m_seen) {
        // The state the scene comes on screen with is shown as it is: no burst, no transition.
        const bool away = practice != Practice::waiting;
        m_rowAway.set(away ? 1 : 0);
        m_ringShown.set(away ? 1 : 0);
        m_previous = practice;
    } else if (practice != *m_seen) {
        m_previous = *m_seen;
        m_headline.set(0);
        m_headline.animateTo(1, now, Tween::Curve::easeOut, 0.25);
        m_rowAway.animateTo(practice == Practice::waiting ? 0 : 1, now, Tween::Curve::spring, 0.5, 0.8);
        if (!showsOutput(now))
            m_ringShown.animateTo(practice == Practice::waiting ? 0 : 1, now, Tween::Curve::spring, 0.38, 0.7);
        if (practice == Practice::done) {
            m_burst.set(0);
            m_burst.animateTo(1, now, Tween::Curve::easeOut, 0.9);
            m_doneAt = now;
        }
    }
    m_seen = practice;
    if (showsOutput(now) && m_outputShown.target() == 0) {
        const double at = *m_doneAt + 0.9;
        m_outputShown.animateTo(1, at, Tween::Curve::spring, 0.5, 0.72);
        m_ringShown.animateTo(0, at, Tween::Curve::spring, 0.5, 0.72);
    }

    const QStringList keys = storedShortcut().keys();
    if (m_press.size() != static_cast<std::size_t>(keys.size()))
        m_press.assign(static_cast<std::size_t>(keys.size()), Tween(0));
    const QSet<QString>& held = m_model->heldKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_press[static_cast<std::size_t>(i)].animateTo(held.contains(keys[i]) ? 1 : 0, now, Tween::Curve::spring, 0.18,
                                                       0.6);
}

void KeysScene::paintHeading(QPainter& painter, QPointF centre, double t)
{
    const Practice practice = m_model->practice();
    const double h = std::clamp(m_headline.value(t), 0.0, 1.0);
    const QFont captionFont = systemFont(14);
    const double captionHeight = QFontMetricsF(captionFont).height();
    const Shortcut shortcut = storedShortcut();

    const auto paintOne = [&](Practice state, double alpha) {
        if (alpha <= 0.002)
            return;
        const BlurWords words = headlineWords(state);
        const double headlineHeight = words.rowSize().height();
        const double top = centre.y() - (headlineHeight + 10 + captionHeight) / 2;
        painter.save();
        painter.setOpacity(painter.opacity() * alpha);
        words.paint(painter, QPointF(centre.x(), top + headlineHeight / 2), t);
        paintText(painter, QRectF(centre.x() - 360, top + headlineHeight + 10, 720, captionHeight), Qt::AlignCenter,
                  caption(state, shortcut), captionFont, white(0.55));
        painter.restore();
    };
    paintOne(m_previous, 1 - h);
    paintOne(practice, h);
}

std::vector<QRectF> KeysScene::keycapFrames(double t) const
{
    const QStringList keys = storedShortcut().keys();
    const double size = capSize(keys);
    std::vector<QRectF> frames;
    double width = keycapSpacing * std::max<qsizetype>(0, keys.size() - 1);
    for (const QString& k : keys)
        width += look::keycapFrame(k, size).width();
    const double away = std::clamp(m_rowAway.value(t), 0.0, 1.0);
    double x = -width / 2;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QSizeF frame = look::keycapFrame(keys[i], size);
        const double pop = keycapPop(static_cast<int>(i), t);
        const double y = 40 + 180 * away + 160 * (1 - pop) - size / 2;
        frames.emplace_back(QPointF(x, y), frame);
        x += frame.width() + keycapSpacing;
    }
    return frames;
}

void KeysScene::paintKeycaps(QPainter& painter, QPointF centre, double t)
{
    const double away = std::clamp(m_rowAway.value(t), 0.0, 1.0);
    if (away >= 0.999)
        return;
    const QStringList keys = storedShortcut().keys();
    const double size = capSize(keys);
    const std::vector<QRectF> frames = keycapFrames(t);
    const double opacity = painter.opacity() * (1 - away);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const double pop = keycapPop(static_cast<int>(i), t);
        const double alpha = std::min(1.0, 1.4 * pop);
        if (alpha <= 0.002)
            continue;
        const double press = std::clamp(m_press[static_cast<std::size_t>(i)].value(t), 0.0, 1.0);
        const bool held = m_model->heldKeys().contains(keys[i]);
        const double bob = (1 - press) * 3 * std::sin(2.2 * t + static_cast<double>(i));
        QRectF frame = frames[static_cast<std::size_t>(i)].translated(centre);
        frame.translate(0, bob);
        painter.save();
        painter.setOpacity(opacity * alpha);
        // The caps flip up into place about their horizontal axis.
        const QPointF middle = frame.center();
        QTransform flip;
        flip.translate(middle.x(), middle.y());
        flip.rotate((1 - pop) * 40, Qt::XAxis);
        flip.translate(-middle.x(), -middle.y());
        painter.setTransform(flip, true);
        OnboardingKeycap::paint(painter, frame.topLeft(), keys[i], size, press, held);
        painter.restore();
    }
}

void KeysScene::paintResult(QPainter& painter, QPointF centre, double t)
{
    const double shown = m_outputShown.value(t);
    if (shown <= 0.002)
        return;
    const int choice = std::clamp(m_model->practiceChoice(), 0, 3);
    const QString source = QStringLiteral("Sunset.heic");
    const QString output = outputName(choice);
    const double arrow = 22;
    const double sourceWidth = DeskFile::size(source).width();
    const double outputWidth = DeskFile::size(output).width();
    const double width = sourceWidth + 90 + arrow + 90 + outputWidth;
    painter.save();
    painter.translate(centre);
    const double scale = 0.6 + 0.4 * shown;
    painter.scale(scale, scale);
    painter.setOpacity(painter.opacity() * std::clamp(shown, 0.0, 1.0));
    double x = -width / 2;
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * 0.55);
    DeskFile::paint(painter, QPointF(x + sourceWidth / 2, 0), source, false);
    painter.setOpacity(opacity * 0.5);
    x += sourceWidth + 90;
    Symbols::paint(painter, QRectF(x, -arrow / 2, arrow, arrow), "arrow.right", Qt::white);
    painter.setOpacity(opacity);
    x += arrow + 90;
    DeskFile::paint(painter, QPointF(x + outputWidth / 2, 0), output, true,
                    OnboardingModel::practiceOptions()[static_cast<std::size_t>(choice)].color);
    painter.restore();
}

void KeysScene::paintSparks(QPainter& painter, QPointF centre, double t)
{
    const double burst = m_burst.value(t);
    if (burst <= 0 || burst >= 1)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const double opacity = painter.opacity();
    for (int i = 0; i < 26; ++i) {
        const Spark s = spark(i, burst);
        painter.setOpacity(opacity * s.opacity);
        painter.setBrush(formatColor(i));
        painter.drawEllipse(centre + s.offset, s.diameter / 2, s.diameter / 2);
    }
    painter.restore();
}

void KeysScene::paintScene(QPainter& painter, double t)
{
    if (!m_model)
        return;
    follow(t);
    const QPointF c = centre();
    paintHeading(painter, c + headingAt, t);
    paintKeycaps(painter, c, t);
    const double ring = m_ringShown.value(t);
    if (ring > 0.002) {
        painter.save();
        const QPointF at = c + ringAt;
        painter.translate(at);
        const double scale = 0.4 + 0.6 * ring;
        painter.scale(scale, scale);
        painter.setOpacity(painter.opacity() * std::clamp(ring, 0.0, 1.0));
        m_ring.paint(painter, QPointF(0, 0), ringK, t);
        painter.restore();
    }
    paintResult(painter, c + resultAt, t);
    paintSparks(painter, c + resultAt, t);
}

void KeysScene::mouseMoveEvent(QMouseEvent* event)
{
    if (m_model && m_model->practice() != Practice::waiting && !showsOutput(sceneTime()))
        m_ring.hover(toScene(event->position()) - ringAt, ringK);
    SceneWidget::mouseMoveEvent(event);
}

void KeysScene::mousePressEvent(QMouseEvent* event)
{
    if (!m_model || event->button() != Qt::LeftButton)
        return SceneWidget::mousePressEvent(event);
    const QPointF at = toScene(event->position());
    const double t = sceneTime();
    if (m_model->practice() == Practice::waiting) {
        for (const QRectF& frame : keycapFrames(t))
            if (frame.contains(at)) {
                m_model->openPractice();
                return;
            }
    } else if (!showsOutput(t)) {
        m_ring.hover(at - ringAt, ringK);
        if (m_ring.click(at - ringAt, ringK))
            return;
    }
    SceneWidget::mousePressEvent(event);
}

} // namespace morphlane
