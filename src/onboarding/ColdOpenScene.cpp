#include "ColdOpenScene.h"

#include "BlurWords.h"
#include "SceneKit.h"
#include "onboarding/OnboardingModel.h"
#include "platform/Platform.h"
#include "platform/Sounds.h"
#include "ui/ShadowCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using namespace SceneKit;

constexpr double tile = 116;
constexpr double dotDiameter = 0.12 * tile;
constexpr double homeRadius = 0.28 * tile;

} // namespace

ColdOpenScene::ColdOpenScene(OnboardingModel& model, QWidget* parent)
    : SceneWidget(parent)
    , m_model(&model)
{
}

QPointF ColdOpenScene::dotHome(int i)
{
    const double phi = 2 * std::numbers::pi * i / 6;
    return {homeRadius * std::sin(phi), -homeRadius * std::cos(phi)};
}

QPointF ColdOpenScene::dotWild(int i, double t)
{
    const double theta = 2.39 * i + 0.6;
    const double r = 230 + (53 * i) % 70;
    return {1.2 * r * std::cos(theta) + 14 * std::sin(0.7 * t + i),
            0.62 * r * std::sin(theta) + 10 * std::cos(0.6 * t + i)};
}

QPointF ColdOpenScene::dotAt(int i, double t)
{
    const double a = easeInOutRamp(t, 1.0, 2.0);
    const QPointF wild = dotWild(i, t);
    return wild + a * (dotHome(i) - wild);
}

void ColdOpenScene::appeared()
{
    if (!m_model)
        return;
    m_model->setHelloReady(false);
    // Both blocks run even when the scene has gone by then; they hold the model only while it exists.
    QTimer::singleShot(1950, m_model.data(), [] { Platform::instance().sounds().play(SystemSound::tink); });
    QTimer::singleShot(3600, m_model.data(), [model = m_model] {
        if (model)
            model->setHelloReady(true);
    });
}

void ColdOpenScene::paintLogo(QPainter& painter, QPointF centre, double t)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const double opacity = painter.opacity();

    // Bloom: a white flash peaking at 2.0 s.
    const double bloom = 0.35 * std::max(0.0, 1 - std::abs(t - 2) / 0.35);
    if (bloom > 0) {
        painter.setOpacity(opacity * bloom);
        paintBlurredDisc(painter, centre, 260, Qt::white, 60);
    }

    // The tile pops in with a slight overshoot from 1.85 s.
    const double s = backOutRamp(t, 1.85, 2.25);
    if (s > 0) {
        painter.save();
        painter.translate(centre);
        const double scale = 0.6 + 0.4 * s;
        painter.scale(scale, scale);
        const QRectF box(-tile / 2, -tile / 2, tile, tile);
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        painter.setOpacity(opacity * std::clamp(0.45 * s, 0.0, 1.0));
        const QPixmap shadow = ShadowCache::roundedRect(box.size(), 26.1, 40, rgb(0.62, 0.38, 1.0), dpr);
        painter.drawPixmap(box.topLeft() - QPointF(40, 40), shadow);
        painter.setOpacity(opacity * std::min(1.0, 1.5 * s));
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, rgb(0.18, 0.18, 0.18));
        fill.setColorAt(1, rgb(0.07, 0.07, 0.07));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 26.1, 26.1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(white(0.16), 1));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 25.6, 25.6);
        painter.restore();
    }

    // The six dots fade in one after another, then fly home between 1.0 s and 2.0 s.
    for (int i = 0; i < 6; ++i) {
        const double alpha = easeOutRamp(t, 0.12 * i, 0.12 * i + 0.6);
        if (alpha <= 0)
            continue;
        const QPointF at = centre + dotAt(i, t);
        painter.setOpacity(opacity * alpha);
        paintBlurredDisc(painter, at, dotDiameter, formatColor(i), 8);
        painter.setBrush(formatColor(i));
        painter.drawEllipse(at, dotDiameter / 2, dotDiameter / 2);
    }

    const double centreScale = backOutRamp(t, 2.0, 2.4);
    if (centreScale > 0) {
        painter.setOpacity(opacity);
        painter.setBrush(Qt::white);
        const double radius = 0.24 * tile / 2 * centreScale;
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

void ColdOpenScene::paintScene(QPainter& painter, double t)
{
    const QPointF c = centre();
    paintLogo(painter, c + QPointF(0, -78), t);
    paintWordStack(painter, c + QPointF(0, 70), 2, BlurWords{QStringLiteral("Every file."), 2.3, 50, false, 0.12},
                   BlurWords{QStringLiteral("One tap."), 2.85, 50, true, 0.12}, t);

    const double prompt = easeOutRamp(t, 3.9, 4.5);
    if (prompt > 0) {
        painter.save();
        // A slow pulse between 0.3 and 0.7.
        painter.setOpacity(painter.opacity() * prompt * (0.5 + 0.2 * std::sin(2.4 * t)));
        paintText(painter, QRectF(c.x() - 200, c.y() + 168 - 12, 400, 24), Qt::AlignCenter,
                  QStringLiteral("Press any key to begin"), systemFont(13, QFont::Medium), Qt::white);
        painter.restore();
    }
}

} // namespace morphlane
