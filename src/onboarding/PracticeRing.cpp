#include "PracticeRing.h"

#include "SunsetArt.h"
#include "ui/Symbols.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using Practice = OnboardingModel::Practice;
using SceneKit::Tween;
using SceneKit::white;

constexpr double pi = std::numbers::pi;

// A small indeterminate spinner: three quarters of a circle turning once a second.
void paintSpinner(QPainter& painter, QPointF centre, double diameter, double now)
{
    painter.save();
    QPen pen(white(0.9), diameter / 8, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box(centre - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
    const int start = static_cast<int>(-std::fmod(now, 1.0) * 360 * 16);
    painter.drawArc(box, start, 270 * 16);
    painter.restore();
}

} // namespace

PracticeRing::PracticeRing(OnboardingModel& model)
    : m_model(model)
{
}

QPointF PracticeRing::optionCentre(int index, double k)
{
    const double theta = 2 * pi * index / 4;
    return {ringRadius(k) * std::sin(theta), -ringRadius(k) * std::cos(theta)};
}

std::optional<int> PracticeRing::choiceAt(QPointF fromCentre, double k)
{
    if (std::hypot(fromCentre.x(), fromCentre.y()) <= hubDiameter(k) / 2)
        return std::nullopt;
    double theta = std::atan2(fromCentre.x(), -fromCentre.y());
    if (theta < 0)
        theta += 2 * pi;
    const int index = static_cast<int>(std::round(theta / (2 * pi / 4)));
    return index % 4;
}

bool PracticeRing::contains(QPointF fromCentre, double k)
{
    return std::hypot(fromCentre.x(), fromCentre.y()) <= discDiameter(k) / 2;
}

void PracticeRing::hover(QPointF fromCentre, double k)
{
    if (!contains(fromCentre, k) || m_model.practice() != Practice::open)
        return;
    if (const std::optional<int> choice = choiceAt(fromCentre, k))
        m_model.setPracticeChoice(*choice);
}

bool PracticeRing::click(QPointF fromCentre, double k)
{
    if (!contains(fromCentre, k))
        return false;
    m_model.runPractice();
    return true;
}

void PracticeRing::follow(double now)
{
    const Practice practice = m_model.practice();
    if (!m_seenPractice) {
        // The state the ring opens in is shown as it is, without a transition.
        m_working.set(practice == Practice::working ? 1 : 0);
        m_done.set(practice == Practice::done ? 1 : 0);
    } else if (practice != *m_seenPractice) {
        m_working.animateTo(practice == Practice::working ? 1 : 0, now, Tween::Curve::spring, 0.5, 0.85);
        m_done.animateTo(practice == Practice::done ? 1 : 0, now, Tween::Curve::spring, 0.4, 0.6);
    }
    m_seenPractice = practice;
    const int choice = m_model.practiceChoice();
    if (choice != m_seenChoice) {
        for (int i = 0; i < 4; ++i) {
            auto& selected = m_selected[static_cast<std::size_t>(i)];
            if (m_seenChoice < 0)
                selected.set(i == choice ? 1 : 0);
            else
                selected.animateTo(i == choice ? 1 : 0, now, Tween::Curve::spring, 0.25, 0.6);
        }
        m_seenChoice = choice;
    }
}

void PracticeRing::paint(QPainter& painter, QPointF centre, double k, double now)
{
    follow(now);
    // The glow is the widest part: 1.3 discs across, blurred by 60.
    const double reach = 0.65 * discDiameter(k) + 62;
    if (!SceneKit::reaches(painter, QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach))))
        return;
    const auto& options = OnboardingModel::practiceOptions();
    const int choice = std::clamp(m_model.practiceChoice(), 0, 3);
    const QColor chosen = options[static_cast<std::size_t>(choice)].color;
    const double disc = discDiameter(k);
    const double working = std::clamp(m_working.value(now), 0.0, 1.0);
    const double done = m_done.value(now);
    const double opacity = painter.opacity();

    painter.save();
    painter.setPen(Qt::NoPen);

    // Glow in the chosen colour, reaching beyond the disc.
    painter.setOpacity(opacity * 0.28);
    SceneKit::paintBlurredDisc(painter, centre, 1.3 * disc, chosen, 60);
    painter.setOpacity(opacity);

    // The disc with its shadow and inner border.
    SceneKit::paintBlurredDisc(painter, centre + QPointF(0, 14), disc, SceneKit::black(0.6), 30);
    SceneKit::paintDisc(painter, centre, disc, SceneKit::rgb(0.1, 0.105, 0.118), white(0.12));

    // The four choices.
    const double button = buttonDiameter(k);
    const bool isWorking = m_model.practice() == Practice::working;
    for (int i = 0; i < 4; ++i) {
        const auto& option = options[static_cast<std::size_t>(i)];
        const double selected = std::clamp(m_selected[static_cast<std::size_t>(i)].value(now), 0.0, 1.2);
        const double shown = std::clamp(selected, 0.0, 1.0);
        // Working dims the others to 0.22; done fades every choice out.
        const double dim = 1 - working * (1 - shown) * 0.78;
        const double alpha = opacity * dim * std::clamp(1 - done, 0.0, 1.0);
        if (alpha <= 0.002)
            continue;
        const QPointF at = centre + optionCentre(i, k);
        const double scale = 1 + 0.14 * selected * (1 - working);
        const double radius = button / 2 * scale;
        painter.setOpacity(alpha * shown * 0.8);
        SceneKit::paintBlurredDisc(painter, at, button, option.color, 16, scale);
        painter.setOpacity(alpha);
        SceneKit::fillDisc(painter, at, radius, white(0.07));
        if (shown > 0) {
            const QRectF box(at - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
            painter.setOpacity(alpha * shown);
            painter.setBrush(SceneKit::shading(option.color, box));
            painter.drawEllipse(at, radius, radius);
            painter.setOpacity(alpha);
        }
        SceneKit::paintDisc(painter, at, 2 * radius, Qt::NoBrush, white(0.06 + 0.24 * shown));
        if (isWorking && i == choice) {
            paintSpinner(painter, at, 16 * k, now);
        } else {
            // The label grows with its button: drawn at its own size under the button's scale.
            painter.save();
            painter.translate(at);
            painter.scale(scale, scale);
            painter.setOpacity(alpha * (0.78 + 0.22 * shown));
            SceneKit::paintText(painter, QRectF(-button / 2, -button / 2, button, button), Qt::AlignCenter,
                                option.label, SceneKit::systemFont(14 * k, QFont::Bold), Qt::white);
            painter.restore();
        }
    }
    painter.setOpacity(opacity);

    // The hub: the picture, dimmed while working, or the check mark once done.
    const double hub = hubDiameter(k);
    SceneKit::paintDisc(painter, centre, hub, SceneKit::rgb(0.14, 0.14, 0.14), white(0.13));
    const double inner = hub - 16;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double pictureAlpha = std::clamp(1 - done, 0.0, 1.0) * (1 - 0.55 * working);
    if (pictureAlpha > 0.002) {
        painter.setOpacity(opacity * pictureAlpha);
        painter.drawPixmap(QRectF(centre - QPointF(inner / 2, inner / 2), QSizeF(inner, inner)),
                           SunsetArt::picture(inner, inner / 2, dpr), QRectF());
    }
    const double check = std::clamp(done, 0.0, 1.2);
    if (check > 0.002) {
        const double side = inner * (0.4 + 0.6 * check);
        const QRectF box(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.setOpacity(opacity * std::clamp(check, 0.0, 1.0));
        painter.setBrush(SceneKit::shading(chosen, box));
        painter.drawEllipse(box);
        Symbols::paint(painter, box.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28), "checkmark",
                       Qt::white);
    }
    painter.restore();
}

} // namespace morphlane
