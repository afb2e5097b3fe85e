#include "RadialButton.h"

#include "QuickLook.h"
#include "SoftShadow.h"
#include "ui/Brand.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

const Motion selectionSpring = Motion::spring(0.25, 0.6);
constexpr double selectedScale = 1.14;
constexpr double glowRadius = 12;
// Room around the face for the selected scale and the glow.
constexpr double extent = RadialButton::diameter / 2 * selectedScale + 3 * glowRadius / 2 + 2;
constexpr double labelPadding = 6;
constexpr double spinnerTurnsPerSecond = 1;

} // namespace

RadialButton::RadialButton(const QuickChoice& choice, QWidget* parent)
    : QWidget(parent)
    , m_choice(choice)
    , m_ticker([this](double s) { return frame(s); }, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const int side = static_cast<int>(std::ceil(2 * extent));
    resize(side, side);
}

void RadialButton::setChoice(const QuickChoice& choice)
{
    if (choice == m_choice)
        return;
    m_choice = choice;
    update();
}

void RadialButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_selection.animateTo(selected ? 1 : 0, selectionSpring);
    m_ticker.start();
    update();
}

void RadialButton::setConverting(bool converting)
{
    if (converting == m_converting)
        return;
    m_converting = converting;
    if (converting)
        m_ticker.start();
    update();
}

void RadialButton::place(QPointF center, double scale, double opacity)
{
    m_center = center;
    m_scale = scale;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    const QPoint topLeft = (center - QPointF(width() / 2.0, height() / 2.0)).toPoint();
    if (topLeft != pos())
        move(topLeft);
    update();
}

void RadialButton::finishAnimations()
{
    m_selection.finish();
    update();
}

bool RadialButton::frame(double seconds)
{
    const bool moving = m_selection.advance(seconds);
    if (m_converting)
        m_spinnerTurn = std::fmod(m_spinnerTurn + seconds * spinnerTurnsPerSecond, 1.0);
    update();
    return moving || m_converting;
}

void RadialButton::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0.001)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    // The centre may fall between pixels; the widget stands on whole ones.
    const QPointF local = m_center - QPointF(pos());
    painter.translate(local);
    const double selection = m_selection.value();
    painter.scale(m_scale * (1 + (selectedScale - 1) * selection), m_scale * (1 + (selectedScale - 1) * selection));

    const bool highlighted = m_selected || m_converting;
    const QColor color = toQColor(m_choice.color());
    const double r = diameter / 2;
    QPainterPath face;
    face.addEllipse(QPointF(), r, r);

    if (highlighted) {
        QColor glow = color;
        glow.setAlphaF(0.7);
        SoftShadow::drawCircle(painter, QPointF(), diameter, glow, glowRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuickLook::gentleGradient(color, QRectF(-r, -r, diameter, diameter)));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuickLook::white(0.07));
    }
    painter.drawPath(face);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QuickLook::white(highlighted ? 0.30 : 0.06), 1));
    painter.drawEllipse(QPointF(), r - 0.5, r - 0.5);

    if (m_converting)
        paintSpinner(painter);
    else
        paintLabel(painter);
}

void RadialButton::paintLabel(QPainter& painter) const
{
    const bool group = m_choice.toolGroup().has_value();
    const QString label = QString::fromStdString(m_choice.label());
    const QFont font = QuickLook::font(13, QFont::Bold);
    const QFontMetricsF metrics(font);
    const double room = diameter - 2 * labelPadding;
    // A long label shrinks down to 60 % of its size, and is shortened only past that.
    const double shrink = std::clamp(room / metrics.horizontalAdvance(label), 0.6, 1.0);
    painter.save();
    painter.translate(0, group ? -3 : 0);
    painter.scale(shrink, shrink);
    painter.setFont(font);
    painter.setPen(QuickLook::white(m_selected ? 1.0 : 0.78));
    const double width = room / shrink;
    const QRectF box(-width / 2, -metrics.height() / 2, width, metrics.height());
    painter.drawText(box, Qt::AlignCenter, metrics.elidedText(label, Qt::ElideRight, width));
    painter.restore();

    if (group) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuickLook::white(m_selected ? 0.85 : 0.40));
        constexpr double dot = 3;
        constexpr double gap = 2.5;
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(QPointF(i * (dot + gap), 11), dot / 2, dot / 2);
    }
}

void RadialButton::paintSpinner(QPainter& painter) const
{
    // A small indeterminate spinner: eight spokes, the brightest one turning clockwise.
    constexpr int spokes = 8;
    constexpr double inner = 3.5;
    constexpr double outer = 8;
    const int lead = static_cast<int>(m_spinnerTurn * spokes) % spokes;
    for (int i = 0; i < spokes; ++i) {
        const int age = (lead - i + spokes) % spokes;
        QPen pen(QuickLook::white(1.0 - age * 0.1), 2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const double angle = i * 2 * std::numbers::pi / spokes;
        const QPointF dir(std::sin(angle), -std::cos(angle));
        painter.drawLine(dir * inner, dir * outer);
    }
}

} // namespace morphlane
