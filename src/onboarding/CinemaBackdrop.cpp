#include "CinemaBackdrop.h"

#include "FrameDiff.h"

#include "onboarding/OnboardingModel.h"
#include "ui/PictureCaches.h"
#include "ui/ShadowCache.h"

#include <QDateTime>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace morphlane {
namespace {

using SceneKit::rgb;

constexpr int problemStep = 1;
// The blobs and the vignette are drawn at this fraction of the resolution.
constexpr qreal lowResolution = 0.25;
constexpr double blobDiameter = 440;
constexpr double blobBlur = 150;
constexpr double fadeSeconds = 0.9;

QColor orange()
{
    return rgb(1.0, 0.56, 0.18);
}

QColor red()
{
    return rgb(0.96, 0.27, 0.30);
}

QColor mix(const QColor& a, const QColor& b, double amount)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * amount),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * amount),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * amount));
}

} // namespace

CinemaBackdrop::CinemaBackdrop(OnboardingModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_strength(strength(0, 0))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (model) {
        m_step = static_cast<int>(model->step());
        m_lit = model->grantedCount();
        m_strength.set(strength(m_step, m_lit));
        m_red.set(m_step == problemStep ? 1 : 0);
    }
}

double CinemaBackdrop::now() const
{
    return m_held ? *m_held : absoluteSeconds();
}

void CinemaBackdrop::setStep(int step, int lit)
{
    const double now = this->now();
    const double target = strength(step, lit);
    if (target != m_strength.target()) {
        m_strength.animateTo(target, now, SceneKit::Tween::Curve::easeInOut, fadeSeconds);
        m_red.animateTo(step == problemStep ? 1 : 0, now, SceneKit::Tween::Curve::easeInOut, fadeSeconds);
    }
    m_step = step;
    m_lit = lit;
    update();
}

double CinemaBackdrop::strengthNow() const
{
    return m_strength.value(now());
}

QColor CinemaBackdrop::thirdColorNow() const
{
    return mix(orange(), red(), m_red.value(now()));
}

double CinemaBackdrop::absoluteSeconds()
{
    constexpr qint64 referenceMs = 978307200000; // 2001-01-01T00:00:00Z
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - referenceMs) / 1000.0;
}

double CinemaBackdrop::strength(int step, int lit)
{
    switch (step) {
    case 0: return 0.26;
    case 1: return 0.12;
    case 2: return 0.24;
    case 3: return 0.14 + 0.1 * lit;
    default: return 0.55;
    }
}

QColor CinemaBackdrop::blobColor(int index, int step)
{
    switch (index) {
    case 0: return rgb(0.62, 0.38, 1.0);
    case 1: return rgb(0.22, 0.52, 1.0);
    default: return step == problemStep ? red() : orange();
    }
}

QPointF CinemaBackdrop::blobOffset(int index, double seconds)
{
    const double i = index;
    return {230 * std::cos(seconds / (7 + 2 * i) + 2 * i), 40 + 150 * std::sin(seconds / (9 + 3 * i) + i)};
}

const QImage& CinemaBackdrop::smallPicture(QSizeF area, double seconds, double strength, const QColor& third)
{
    // One buffer, reused while the size stays: nothing is allocated per frame.
    static QImage buffer;
    [[maybe_unused]] static const bool released = PictureCaches::add([] { buffer = QImage(); });
    const QSize small = (area * lowResolution).toSize() + QSize(1, 1);
    if (buffer.size() != small)
        buffer = QImage(small, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::black);
    QPainter p(&buffer);
    // In bands, as the window's picture: fills taller than a band are handed to the raster engine's worker threads.
    FrameDiff::inBands(buffer.rect(), [&](const QRect& band) {
        p.save();
        p.setClipRect(band);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(lowResolution, lowResolution);
        const QPointF centre(area.width() / 2, area.height() / 2);
        const double diameter = blobDiameter * lowResolution;
        const double blur = blobBlur * lowResolution;
        const double margin = std::ceil(blur);
        p.setOpacity(strength);
        for (int i = 0; i < 3; ++i) {
            const QColor color = i == 2 ? third : blobColor(i, 0);
            const QPixmap blob = ShadowCache::roundedRect(QSizeF(diameter, diameter), diameter / 2, blur, color, 1);
            const QPointF at = centre + blobOffset(i, seconds);
            const double half = (diameter / 2 + margin) / lowResolution;
            p.drawPixmap(QRectF(at - QPointF(half, half), QSizeF(2 * half, 2 * half)), blob, QRectF(blob.rect()));
        }
        p.setOpacity(1);
        QRadialGradient vignette(centre, 520);
        vignette.setColorAt(200.0 / 520.0, Qt::transparent);
        vignette.setColorAt(1, SceneKit::black(0.75));
        p.fillRect(QRectF(QPointF(0, 0), area), vignette);
        p.restore();
    });
    return buffer;
}

void CinemaBackdrop::paintSmall(QPainter& painter, const QRectF& area, const QImage& small)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(area.topLeft(), QSizeF(small.size()) / lowResolution), small);
    painter.restore();
}

void CinemaBackdrop::paint(QPainter& painter, const QRectF& area, double seconds, double strength, const QColor& third)
{
    paintSmall(painter, area, smallPicture(area.size(), seconds, strength, third));
}

CinemaBackdrop::Key CinemaBackdrop::keyNow() const
{
    const double now = this->now();
    return {std::floor(now / driftStep), m_strength.value(now), m_red.value(now), size() * devicePixelRatioF()};
}

void CinemaBackdrop::refresh()
{
    if (m_model) {
        const int step = static_cast<int>(m_model->step());
        const int lit = m_model->grantedCount();
        if (step != m_step || lit != m_lit)
            setStep(step, lit);
    }
    const Key key = keyNow();
    if (key == m_pictureKey && !m_picture.isNull())
        return;
    m_pictureKey = key;
    if (m_picture.size() != key.size)
        m_picture = QImage(key.size, QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(devicePixelRatioF());
    // The small picture once, then scaled up band by band.
    const QImage& small =
        smallPicture(QSizeF(size()), key.step * driftStep, key.strength, mix(orange(), red(), key.red));
    QPainter painter(&m_picture);
    FrameDiff::inBands(rect(), [&](const QRect& band) {
        painter.setClipRect(band);
        paintSmall(painter, QRectF(rect()), small);
    });
}

bool CinemaBackdrop::advance()
{
    const Key before = m_pictureKey;
    refresh();
    if (m_pictureKey == before)
        return false;
    update();
    return true;
}

void CinemaBackdrop::paintEvent(QPaintEvent* event)
{
    refresh();
    QPainter painter(this);
    const qreal ratio = m_picture.devicePixelRatio();
    for (const QRect& part : event->region())
        FrameDiff::inBands(part, [&](const QRect& band) {
            painter.drawImage(band, m_picture, QRectF(band.topLeft() * ratio, QSizeF(band.size()) * ratio));
        });
}

} // namespace morphlane
