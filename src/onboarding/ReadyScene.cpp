#include "ReadyScene.h"

#include "BlurWords.h"
#include "app/Preferences.h"
#include "onboarding/OnboardingModel.h"
#include "platform/Platform.h"
#include "platform/Sounds.h"
#include "ui/LogoMark.h"
#include "ui/LookGeometry.h"
#include "ui/OnboardingKeycap.h"
#include "ui/ShadowCache.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using namespace SceneKit;

constexpr double markSize = 120;
constexpr double keycapSize = 30;
// A small switch: a capsule with a round knob.
const QSizeF switchSize(26, 15);

const BlurWords& youre()
{
    static const BlurWords words{QStringLiteral("You're"), 0.5, 58, false, 0.12};
    return words;
}

const BlurWords& ready()
{
    static const BlurWords words{QStringLiteral("ready."), 0.72, 58, true, 0.12};
    return words;
}

QString tapText()
{
    return QStringLiteral("Select any file. Tap");
}

QString switchLabel()
{
    return QStringLiteral("Open at login");
}

} // namespace

struct ReadyScene::Layout {
    QPointF words;    // centre of the "You're ready." row
    QPointF shortcut; // centre of the shortcut row
    QRectF toggle;    // label and switch
};

ReadyScene::ReadyScene(OnboardingModel& model, QWidget* parent)
    : SceneWidget(parent)
    , m_model(&model)
{
}

ReadyScene::Piece ReadyScene::confetti(int i, double t)
{
    const double phi = 2 * std::numbers::pi * i / 36;
    const double r = 70 + 190 * easeOutRamp(t, 0, 1.2) + (29 * i) % 60;
    Piece piece;
    piece.offset = QPointF(r * std::cos(phi), 0.8 * r * std::sin(phi) + 40 * std::max(0.0, t - 0.6) - 96);
    piece.size = QSizeF((i % 3) * 2 + 5, (i % 2) * 5 + 5);
    piece.rotation = (7 * i + 90) * t;
    piece.opacity = std::max(0.0, 1 - t / 2.2);
    return piece;
}

double ReadyScene::markSpread(double t)
{
    return 1 + 0.3 * std::max(0.0, 1 - 1.4 * t);
}

ReadyScene::Layout ReadyScene::layout() const
{
    const double wordsHeight = std::max(youre().rowSize().height(), ready().rowSize().height());
    const double rowHeight = std::max(keycapSize, QFontMetricsF(systemFont(15)).height());
    const double toggleHeight = std::max(switchSize.height(), QFontMetricsF(systemFont(12)).height());
    const double top = 72 - (wordsHeight + 14 + rowHeight + 14 + toggleHeight) / 2;
    const double labelWidth = QFontMetricsF(systemFont(12)).horizontalAdvance(switchLabel());
    const double toggleWidth = labelWidth + 8 + switchSize.width();
    Layout layout;
    layout.words = QPointF(0, top + wordsHeight / 2);
    layout.shortcut = QPointF(0, top + wordsHeight + 14 + rowHeight / 2);
    layout.toggle = QRectF(-toggleWidth / 2, top + wordsHeight + 14 + rowHeight + 14, toggleWidth, toggleHeight);
    return layout;
}

QRectF ReadyScene::switchArea() const
{
    return layout().toggle;
}

void ReadyScene::appeared()
{
    Platform::instance().sounds().play(SystemSound::hero);
}

void ReadyScene::paintShortcutRow(QPainter& painter, QPointF centre, double t)
{
    const double alpha = easeOutRamp(t, 1.1, 1.6);
    if (alpha <= 0.002)
        return;
    const QStringList keys = Preferences::shared().shortcut().keys();
    const QFont textFont = systemFont(15);
    const double textWidth = QFontMetricsF(textFont).horizontalAdvance(tapText());
    double width = textWidth;
    for (const QString& k : keys)
        width += 8 + look::keycapFrame(k, keycapSize).width();
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    double x = centre.x() - width / 2;
    paintText(painter, QRectF(x, centre.y() - 15, textWidth + 2, 30), Qt::AlignVCenter | Qt::AlignLeft, tapText(),
              textFont, white(0.72));
    x += textWidth;
    for (const QString& k : keys) {
        x += 8;
        OnboardingKeycap::paint(painter, QPointF(x, centre.y() - keycapSize / 2), k, keycapSize, 0, false);
        x += look::keycapFrame(k, keycapSize).width();
    }
    painter.restore();
}

void ReadyScene::paintSwitch(QPainter& painter, const QRectF& area, double t)
{
    const double alpha = easeOutRamp(t, 1.5, 2.0);
    if (alpha <= 0.002)
        return;
    const double on = std::clamp(m_switch.value(t), 0.0, 1.0);
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    paintText(painter, QRectF(area.left(), area.top(), area.width() - switchSize.width() - 8, area.height()),
              Qt::AlignVCenter | Qt::AlignLeft, switchLabel(), systemFont(12), white(0.55));
    const QRectF track(area.right() - switchSize.width(), area.center().y() - switchSize.height() / 2,
                       switchSize.width(), switchSize.height());
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.2));
    painter.drawRoundedRect(track, radius, radius);
    painter.setOpacity(painter.opacity() * on);
    painter.setBrush(rgb(0.04, 0.52, 1.0));
    painter.drawRoundedRect(track, radius, radius);
    painter.restore();
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double knob = radius - 1.5;
    const double x = track.left() + radius + on * (track.width() - 2 * radius);
    painter.drawEllipse(QPointF(x, track.center().y()), knob, knob);
    painter.restore();
}

void ReadyScene::paintScene(QPainter& painter, double t)
{
    if (!m_model)
        return;
    const double on = m_model->openAtLogin() ? 1 : 0;
    if (!m_seen) {
        m_switch.set(on);
        m_seen = true;
    } else {
        m_switch.animateTo(on, t, Tween::Curve::spring, 0.3, 0.8);
    }
    const QPointF c = centre();
    const double opacity = painter.opacity();

    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 36; ++i) {
        const Piece piece = confetti(i, t);
        if (piece.opacity <= 0.002)
            break;
        painter.save();
        painter.setOpacity(opacity * piece.opacity);
        painter.translate(c + piece.offset);
        painter.rotate(piece.rotation);
        painter.setBrush(formatColor(i));
        painter.drawRoundedRect(
            QRectF(-piece.size.width() / 2, -piece.size.height() / 2, piece.size.width(), piece.size.height()), 2, 2);
        painter.restore();
    }
    painter.restore();

    // The mark turns once, decelerating, and pops in with its dots closing in.
    painter.save();
    painter.translate(c + QPointF(0, -96));
    painter.rotate(360 * easeOutRamp(t, 0, 1.3));
    const double scale = 0.6 + 0.4 * backOutRamp(t, 0, 0.8);
    painter.scale(scale, scale);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double corner = look::logoCornerRadius(markSize);
    painter.setOpacity(opacity * 0.6);
    painter.drawPixmap(QPointF(-markSize / 2 - 40, -markSize / 2 - 40),
                       ShadowCache::roundedRect(QSizeF(markSize, markSize), corner, 40, rgb(0.62, 0.38, 1.0), dpr));
    painter.setOpacity(opacity);
    LogoMark::paint(painter, QPointF(), markSize, markSpread(t));
    painter.restore();

    const Layout l = layout();
    paintWordRow(painter, c + l.words, 14, youre(), ready(), t);
    paintShortcutRow(painter, c + l.shortcut, t);
    paintSwitch(painter, l.toggle.translated(c), t);
}

void ReadyScene::mousePressEvent(QMouseEvent* event)
{
    if (m_model && event->button() == Qt::LeftButton && switchArea().contains(toScene(event->position()))) {
        m_model->setOpenAtLogin(!m_model->openAtLogin());
        return;
    }
    SceneWidget::mousePressEvent(event);
}

} // namespace morphlane
