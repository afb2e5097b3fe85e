#include "OnboardingFooter.h"

#include "OnboardingGeometry.h"
#include "ui/PrimaryButtonStyle.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace morphlane {
namespace {

QFont footerFont(QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(weight);
    return font;
}

} // namespace

PlainTextButton::PlainTextButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(footerFont(QFont::Medium));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PlainTextButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2, qRound(OnboardingGeometry::primaryHeight)};
}

void PlainTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(QColor::fromRgbF(1, 1, 1, isDown() ? 0.3f : 0.45f));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

OnboardingFooter::OnboardingFooter(QWidget* parent)
    : QWidget(parent)
    , m_primary(new QPushButton(this))
    , m_back(new PlainTextButton(QStringLiteral("Back"), this))
    , m_primaryEffect(new QGraphicsOpacityEffect(m_primary))
{
    setAttribute(Qt::WA_TranslucentBackground);
    PrimaryButtonStyle::apply(m_primary);
    m_primary->setFont(footerFont(QFont::DemiBold));
    m_primary->setFocusPolicy(Qt::NoFocus);
    m_primary->setCursor(Qt::PointingHandCursor);
    m_primaryEffect->setOpacity(1);
    m_primary->setGraphicsEffect(m_primaryEffect);
    setStep(0, false, 0);
}

void OnboardingFooter::setStep(int step, bool animated, double now)
{
    for (int i = 0; i < int(m_dots.size()); ++i) {
        const double target = i == step ? 1 : 0;
        if (animated)
            m_dots[size_t(i)].animateTo(target, now, SceneKit::Tween::Curve::spring, 0.35, 1.0);
        else
            m_dots[size_t(i)].set(target);
    }
    m_now = now;
    m_wasMoving = true;
    update();
}

void OnboardingFooter::setPrimaryTitle(const QString& title)
{
    m_primary->setText(title);
    layOut();
}

void OnboardingFooter::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
    layOut();
}

void OnboardingFooter::setPrimaryShown(bool shown, bool animated, double now)
{
    if (animated)
        m_fade.animateTo(shown ? 1 : 0, now, SceneKit::Tween::Curve::easeOut, 0.5);
    else
        m_fade.set(shown ? 1 : 0);
    tick(now);
}

bool OnboardingFooter::tick(double now)
{
    m_now = now;
    m_primaryOpacity = m_fade.value(now);
    m_primaryEffect->setOpacity(m_primaryOpacity);
    // Fully transparent, the button keeps its place but takes no click (Return still presses it).
    m_primary->setAttribute(Qt::WA_TransparentForMouseEvents, m_primaryOpacity <= 0);
    bool moving = m_fade.moving(now);
    for (const SceneKit::Tween& dot : m_dots)
        moving = moving || dot.moving(now);
    // One more repaint after the last movement draws where the dots came to rest.
    if (moving || m_wasMoving)
        update();
    m_wasMoving = moving;
    return moving;
}

void OnboardingFooter::settle()
{
    for (SceneKit::Tween& dot : m_dots)
        dot.set(dot.target());
    m_fade.set(m_fade.target());
    tick(m_now);
}

void OnboardingFooter::layOut()
{
    const QFontMetrics metrics(m_primary->font());
    const int primaryWidth =
        metrics.horizontalAdvance(m_primary->text()) + qRound(2 * OnboardingGeometry::primaryPadding);
    const int height = qRound(OnboardingGeometry::primaryHeight);
    m_primary->setGeometry(width() - primaryWidth, 0, primaryWidth, height);
    const QSize back = m_back->sizeHint();
    m_back->setGeometry(m_primary->x() - qRound(OnboardingGeometry::backTrailing) - back.width(), 0, back.width(),
                        height);
}

void OnboardingFooter::resizeEvent(QResizeEvent*)
{
    layOut();
}

void OnboardingFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    std::array<double, 5> wideness{};
    for (size_t i = 0; i < wideness.size(); ++i)
        wideness[i] = m_dots[i].value(m_now);
    const auto dots = OnboardingGeometry::stepDots(QRectF(rect()), wideness);
    for (size_t i = 0; i < dots.size(); ++i) {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, float(OnboardingGeometry::stepDotOpacity(wideness[i]))));
        painter.drawRoundedRect(dots[i], 3, 3);
    }
}

} // namespace morphlane
