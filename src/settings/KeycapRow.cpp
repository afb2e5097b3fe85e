#include "KeycapRow.h"

#include "SettingsLook.h"
#include "SettingsTexts.h"
#include "ui/KeycapLine.h"
#include "ui/LookGeometry.h"
#include "ui/OnboardingKeycap.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace morphlane {
namespace {

constexpr double frameSeconds = 1.0 / 60;
constexpr double pulsePeriodMs = 1600;

} // namespace

KeycapRow::KeycapRow(QWidget* parent)
    : QWidget(parent)
    , m_frames(new QTimer(this))
    , m_pulse(new QVariantAnimation(this))
{
    setFixedHeight(static_cast<int>(areaHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, [this] {
        if (!step())
            m_frames->stop();
        update();
    });
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(static_cast<int>(pulsePeriodMs));
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize KeycapRow::sizeHint() const
{
    return {static_cast<int>(4 * capSize), static_cast<int>(areaHeight)};
}

QStringList KeycapRow::keys() const
{
    QStringList keys;
    for (const Cap& cap : m_caps)
        if (!cap.leaving)
            keys.push_back(cap.key);
    return keys;
}

void KeycapRow::setKeys(const QStringList& keys, bool glow, Spring spring)
{
    m_spring = spring;
    m_glow = glow;
    // Caps leaving from an earlier change are gone from the list's positions already.
    std::erase_if(m_caps, [](const Cap& cap) { return cap.leaving && cap.presence <= 0.01; });
    std::vector<Cap> next;
    std::size_t kept = 0;
    for (const Cap& cap : m_caps)
        if (!cap.leaving)
            ++kept;
    std::size_t position = 0;
    for (Cap cap : m_caps) {
        if (cap.leaving) {
            next.push_back(cap);
            continue;
        }
        if (position < static_cast<std::size_t>(keys.size())) {
            cap.key = keys[static_cast<qsizetype>(position)];
        } else {
            cap.leaving = true;
        }
        next.push_back(cap);
        ++position;
    }
    for (std::size_t i = kept; i < static_cast<std::size_t>(keys.size()); ++i)
        next.push_back({keys[static_cast<qsizetype>(i)], false, 0, 0});
    m_caps = std::move(next);
    if (isVisible())
        m_frames->start();
    else
        finishAnimations();
    update();
}

void KeycapRow::setPromptShown(bool shown)
{
    if (shown == m_promptShown)
        return;
    m_promptShown = shown;
    if (shown)
        m_pulse->start();
    else
        m_pulse->stop();
    update();
}

qreal KeycapRow::shownCapSize() const
{
    QStringList all;
    for (const Cap& cap : m_caps)
        all.push_back(cap.key);
    return look::keycapSizeToFit(all, capSize, spacing, width());
}

std::vector<QRectF> KeycapRow::capRects() const
{
    const qreal size = shownCapSize();
    const QStringList shown = keys();
    const qreal gap = spacing * size / capSize;
    const qreal total = look::keycapRowWidth(shown, size, gap);
    std::vector<QRectF> rects;
    qreal x = (width() - total) / 2;
    for (const QString& key : shown) {
        const QSizeF frame = look::keycapFrame(key, size);
        rects.emplace_back(QPointF(x, (height() - size) / 2), frame);
        x += frame.width() + gap;
    }
    return rects;
}

bool KeycapRow::isAnimating() const
{
    return m_frames->isActive();
}

void KeycapRow::finishAnimations()
{
    std::erase_if(m_caps, [](const Cap& cap) { return cap.leaving; });
    for (Cap& cap : m_caps) {
        cap.presence = 1;
        cap.velocity = 0;
    }
    m_frames->stop();
    update();
}

bool KeycapRow::step()
{
    // A damped spring per cap, integrated once per frame (semi-implicit Euler).
    const double omega = 2 * M_PI / std::max(0.01, m_spring.response);
    bool moving = false;
    for (Cap& cap : m_caps) {
        const double target = cap.leaving ? 0 : 1;
        const double force = -omega * omega * (cap.presence - target) - 2 * m_spring.damping * omega * cap.velocity;
        cap.velocity += force * frameSeconds;
        cap.presence += cap.velocity * frameSeconds;
        if (std::abs(cap.presence - target) < 1e-3 && std::abs(cap.velocity) < 1e-2) {
            cap.presence = target;
            cap.velocity = 0;
        } else {
            moving = true;
        }
    }
    std::erase_if(m_caps, [](const Cap& cap) { return cap.leaving && cap.presence <= 0; });
    return moving;
}

void KeycapRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Linux key names make wide caps: a row wider than the card is drawn smaller, whole.
    const qreal size = shownCapSize();
    const qreal gap = spacing * size / capSize;
    // A cap takes room by how present it is, so the row closes up as caps go.
    std::vector<qreal> widths;
    qreal total = 0;
    for (const Cap& cap : m_caps) {
        const qreal presence = std::clamp(cap.presence, 0.0, 1.2);
        widths.push_back(look::keycapFrame(cap.key, size).width() * presence);
        total += widths.back() + gap * std::min(presence, 1.0);
    }
    total -= m_caps.empty() ? 0 : gap;
    qreal x = (width() - total) / 2;
    const qreal top = (height() - size) / 2;
    for (std::size_t i = 0; i < m_caps.size(); ++i) {
        const Cap& cap = m_caps[i];
        const QSizeF frame = look::keycapFrame(cap.key, size);
        const QPointF centre(x + widths[i] / 2, top + size / 2);
        const qreal scale = 0.5 + 0.5 * cap.presence;
        painter.save();
        painter.setOpacity(std::clamp(cap.presence, 0.0, 1.0));
        painter.translate(centre);
        painter.scale(scale, scale);
        OnboardingKeycap::paint(painter, QPointF(-frame.width() / 2, -size / 2), cap.key, size, 0, m_glow);
        painter.restore();
        x += widths[i] + gap * std::min(std::clamp(cap.presence, 0.0, 1.2), 1.0);
    }
    if (m_promptShown) {
        // Opacity 1 → 0.45 → 1: each half a cosine, which eases in and out.
        const double t = m_pulse->currentValue().toDouble();
        const double opacity = 0.45 + 0.55 * (0.5 + 0.5 * std::cos(2 * M_PI * t));
        painter.setOpacity(opacity);
        painter.setFont(settingslook::font(20, QFont::DemiBold));
        painter.setPen(settingslook::white(0.75));
        painter.drawText(rect(), Qt::AlignCenter, SettingsTexts::pressYourKeys());
    }
}

void KeycapRow::hideEvent(QHideEvent* event)
{
    finishAnimations();
    QWidget::hideEvent(event);
}

} // namespace morphlane
