#include "ProblemScene.h"

#include "BlurWords.h"
#include "SceneKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using namespace SceneKit;

} // namespace

ProblemScene::ProblemScene(QWidget* parent)
    : SceneWidget(parent)
{
}

const std::array<ProblemScene::Junk, 8>& ProblemScene::junk()
{
    static const std::array<Junk, 8> table{{
        {"Uploading… 37%", false},
        {"Download (Ad)", true},
        {"Sign up to continue", false},
        {"Max file size 5 MB", false},
        {"Your file is ready in 30s", false},
        {"Allow notifications?", false},
        {"Upgrade to Pro", true},
        {"Processing…", false},
    }};
    return table;
}

ProblemScene::Chip ProblemScene::chip(int i, double t)
{
    const double e = easeInOutRamp(t, 2.5 + 0.03 * i, 3.05 + 0.03 * i);
    const double f = backOutRamp(t, 0.15 + 0.09 * i, 0.55 + 0.09 * i);
    const double theta = 2 * std::numbers::pi * i / 8 + 0.4;
    Chip chip;
    chip.offset = QPointF(250 * std::cos(theta) * (1 - 0.85 * e) + 3 * std::sin(9 * t + i) * (1 - e),
                          160 * std::sin(theta) * (1 - 0.85 * e));
    chip.pillOpacity = 1 - e;
    chip.pillScale = (1 - 0.7 * e) * f;
    chip.rotation = i % 2 == 0 ? -4 : 3;
    chip.dotOpacity = e == 0 ? 0 : fadeOut(t, 3.0, 3.4);
    return chip;
}

void ProblemScene::paintChip(QPainter& painter, QPointF centre, int i, double t)
{
    const Chip c = chip(i, t);
    const Junk& entry = junk()[static_cast<std::size_t>(i)];
    const QPointF at = centre + c.offset;
    const double opacity = painter.opacity();
    if (c.pillOpacity > 0.002 && c.pillScale > 0.002) {
        const QString text = QString::fromUtf8(entry.text);
        const QFont f = systemFont(13, QFont::DemiBold);
        const QFontMetricsF metrics(f);
        const QSizeF size(metrics.horizontalAdvance(text) + 24, metrics.height() + 16);
        const QRectF pill(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        painter.save();
        painter.translate(at);
        painter.rotate(c.rotation);
        painter.scale(c.pillScale, c.pillScale);
        painter.setOpacity(opacity * c.pillOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.ad ? rgb(1.0, 0.84, 0.30) : white(0.14));
        painter.drawRoundedRect(pill, 9, 9);
        if (!entry.ad) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(white(0.12), 1));
            painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
        }
        paintText(painter, pill, Qt::AlignCenter, text, f, entry.ad ? rgb(0.10, 0.08, 0.0) : white(0.85));
        painter.restore();
    }
    if (c.dotOpacity > 0.002) {
        painter.save();
        painter.setOpacity(opacity * c.dotOpacity);
        paintBlurredDisc(painter, at, 8, formatColor(i), 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(formatColor(i));
        painter.drawEllipse(at, 4, 4);
        painter.restore();
    }
}

void ProblemScene::paintScene(QPainter& painter, double t)
{
    const QPointF c = centre();
    for (int i = 0; i < 8; ++i)
        paintChip(painter, c, i, t);

    const double first = fadeOut(t, 2.55, 2.9);
    if (first > 0.002) {
        painter.save();
        painter.setOpacity(painter.opacity() * first);
        paintWordStack(painter, c, 2, BlurWords{QStringLiteral("You've been converting files"), 0.35, 34, false, 0.08},
                       BlurWords{QStringLiteral("the hard way."), 0.7, 34, true, 0.08}, t);
        painter.restore();
    }
    paintWordStack(painter, c, 2, BlurWords{QStringLiteral("There's a"), 3.1, 50, false, 0.12},
                   BlurWords{QStringLiteral("better way."), 3.4, 50, true, 0.12}, t);
}

} // namespace morphlane
