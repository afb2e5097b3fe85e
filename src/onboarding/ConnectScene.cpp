#include "ConnectScene.h"

#include "BlurWords.h"
#include "onboarding/OnboardingModel.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

using namespace SceneKit;

const QPointF coreAt(0, -52);
constexpr double badge = 58;
constexpr double stackSpacing = 9;
constexpr double detailWidth = 190;

QFont titleFont()
{
    return systemFont(14, QFont::DemiBold);
}

QFont detailFont()
{
    return systemFont(11.5);
}

QFont pillFont()
{
    return systemFont(11, QFont::DemiBold);
}

QString pillText()
{
    return QStringLiteral("Click to connect");
}

double detailHeight(const QString& text)
{
    return wrappedHeight(text, detailFont(), detailWidth);
}

QSizeF pillSize()
{
    const QFontMetricsF metrics(pillFont());
    return {metrics.horizontalAdvance(pillText()) + 20, metrics.height() + 8};
}

} // namespace

ConnectScene::ConnectScene(OnboardingModel& model, QWidget* parent)
    : SceneWidget(parent)
    , m_model(&model)
{
}

const std::array<ConnectScene::Node, 3>& ConnectScene::nodes()
{
    static const std::array<Node, 3> table{{
        {QStringLiteral("Your keyboard"), QStringLiteral("Keyboard access"), "keyboard", rgb(0.22, 0.52, 1.0),
         QPointF(-230, 78)},
        {QStringLiteral("Your selection"), QStringLiteral("The file manager"), "cursorarrow.rays", rgb(0.62, 0.38, 1.0),
         QPointF(230, 78)},
        {QStringLiteral("Every folder"), QStringLiteral("Desktop & Documents"), "folder", rgb(1.0, 0.56, 0.18),
         QPointF(0, 78)},
    }};
    return table;
}

bool ConnectScene::granted(const OnboardingModel& model, int i)
{
    switch (i) {
    case 0: return model.accessibility();
    case 1: return model.finder() == FinderAccess::State::granted;
    default: return model.foldersGranted() == 3;
    }
}

QPointF ConnectScene::dotOffset(int i, double t, bool ready)
{
    const double phi = 2 * std::numbers::pi * i / 6 + (ready ? 0.9 * t : 0);
    return {52 * std::sin(phi), -52 * std::cos(phi)};
}

QRectF ConnectScene::nodeArea(int i)
{
    const Node& node = nodes()[static_cast<std::size_t>(i)];
    const double height = badge + stackSpacing + QFontMetricsF(titleFont()).height() + stackSpacing +
                          detailHeight(node.detail) + stackSpacing + pillSize().height();
    return {node.at.x() - detailWidth / 2, node.at.y() - badge / 2, detailWidth, height};
}

void ConnectScene::follow(double now)
{
    const int count = m_model->grantedCount();
    const bool ready = m_model->permissionsReady();
    if (!m_seen) {
        for (int i = 0; i < 3; ++i) {
            m_on[static_cast<std::size_t>(i)].set(granted(*m_model, i) ? 1 : 0);
            m_beam[static_cast<std::size_t>(i)].set(granted(*m_model, i) ? 1 : 0);
        }
        for (int i = 0; i < 6; ++i)
            m_dots[static_cast<std::size_t>(i)].set(dotLit(i, count) ? 1 : 0);
        m_glow.set(count);
        m_ready.set(ready ? 1 : 0);
        m_heading.set(ready ? 1 : 0);
        m_seen = true;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const double on = granted(*m_model, i) ? 1 : 0;
        m_on[static_cast<std::size_t>(i)].animateTo(on, now, Tween::Curve::spring, 0.4, 0.65);
        m_beam[static_cast<std::size_t>(i)].animateTo(on, now, Tween::Curve::easeOut, 0.5);
    }
    for (int i = 0; i < 6; ++i)
        m_dots[static_cast<std::size_t>(i)].animateTo(dotLit(i, count) ? 1 : 0, now, Tween::Curve::spring, 0.4, 0.5,
                                                      i % 2 ? 0.08 : 0);
    m_glow.animateTo(count, now, Tween::Curve::easeOut, 0.5);
    m_ready.animateTo(ready ? 1 : 0, now, Tween::Curve::spring, 0.5, 0.55);
    m_heading.animateTo(ready ? 1 : 0, now, Tween::Curve::easeOut, 0.35);
}

void ConnectScene::paintHeading(QPainter& painter, QPointF centre, double t)
{
    const double ready = std::clamp(m_heading.value(t), 0.0, 1.0);
    const QFont subtitleFont = systemFont(14);
    const double subtitleHeight = QFontMetricsF(subtitleFont).height();
    const BlurWords connected{QStringLiteral("Connected."), 0, 42, true, 0.12};
    const BlurWords left{QStringLiteral("Connect it to"), 0.1, 40, false, 0.12};
    const BlurWords right{QStringLiteral("your computer."), 0.35, 40, true, 0.12};
    const double headingHeight = std::max(connected.rowSize().height(), left.rowSize().height());
    const double top = centre.y() - (headingHeight + 8 + subtitleHeight) / 2;
    const QPointF headingCentre(centre.x(), top + headingHeight / 2);
    // The words' blur and rise reach a little beyond their rows.
    if (!reaches(painter, QRectF(centre.x() - 380, top - 40, 760, headingHeight + 8 + subtitleHeight + 80)))
        return;
    const double opacity = painter.opacity();
    if (ready < 0.998) {
        painter.setOpacity(opacity * (1 - ready));
        paintWordRow(painter, headingCentre, 12, left, right, t);
    }
    if (ready > 0.002) {
        painter.setOpacity(opacity * ready);
        connected.paint(painter, headingCentre, t);
    }
    painter.setOpacity(opacity * easeOutRamp(t, 0.6, 1.1));
    paintText(painter, QRectF(centre.x() - 360, top + headingHeight + 8, 720, subtitleHeight), Qt::AlignCenter,
              QStringLiteral("Three quick permissions. Nothing ever leaves your computer."), subtitleFont, white(0.55));
    painter.setOpacity(opacity);
}

void ConnectScene::paintBeam(QPainter& painter, QPointF from, QPointF to, const QColor& color, double on, double t)
{
    painter.save();
    const double opacity = painter.opacity();
    const QLineF beam(from, to);
    if (on < 0.998 && drawing(Layer::below)) {
        QPen off(white(0.08), 1.5, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
        off.setDashPattern({3 / 1.5, 7 / 1.5});
        painter.setOpacity(opacity * (1 - on));
        painter.setPen(off);
        painter.drawLine(beam);
    }
    // The glow (a wide faint stroke) and the marching dashes over it, drawn a short piece at a time: one long
    // anti-aliased stroke is a fill of many spans, which the raster engine hands to its worker threads and waits
    // for, and that hand-off costs more than the fill. The ends lie under the node's badge and the core.
    if (on > 0.002 && drawing(Layer::below)) {
        painter.setOpacity(opacity * on);
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(beam.dy()) / 24)));
        painter.setPen(QPen(faded(color, 0.22), 9, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < pieces; ++i) {
            const QLineF piece(beam.pointAt(double(i) / pieces), beam.pointAt(double(i + 1) / pieces));
            if (reaches(painter, QRectF(piece.p1(), piece.p2()).normalized().adjusted(-5, -5, 5, 5)))
                painter.drawLine(piece);
        }
    }
    if (on > 0.002 && drawing(Layer::moving)) {
        painter.setOpacity(opacity * on);
        // Dashes 10 long with gaps of 12, moving 40 a second from the node to the core.
        constexpr double dash = 10;
        constexpr double period = 22;
        const double length = beam.length();
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
        for (double start = std::fmod(40 * t, period) - period; start < length; start += period) {
            const double a = std::max(0.0, start);
            const double b = std::min(length, start + dash);
            const QLineF piece(beam.pointAt(a / length), beam.pointAt(b / length));
            if (b > a && reaches(painter, QRectF(piece.p1(), piece.p2()).normalized().adjusted(-2, -2, 2, 2)))
                painter.drawLine(piece);
        }
    }
    painter.restore();
}

void ConnectScene::paintCore(QPainter& painter, QPointF centre, double t)
{
    // The widest part is the glow (220 across, blurred by 70), pulsing up to 8 % larger.
    if (!reaches(painter, QRectF(centre - QPointF(200, 200), QSizeF(400, 400))))
        return;
    const double ready = m_ready.value(t);
    const bool isReady = m_model->permissionsReady();
    const double opacity = painter.opacity();
    painter.save();
    painter.translate(centre);
    const double scale = 1 + ready * (0.06 + 0.02 * std::sin(3 * t));
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);

    painter.setOpacity(opacity * std::clamp(0.12 + 0.14 * m_glow.value(t), 0.0, 1.0));
    paintBlurredDisc(painter, QPointF(), 220, rgb(0.62, 0.38, 1.0), 70);
    painter.setOpacity(opacity);

    // The disc and its shadow (blurred by 20 below it), then each dot with its glow: a frame is drawn band by band,
    // and shapes outside the band are not outlined again.
    if (reaches(painter, QRectF(-100, -90, 200, 200))) {
        paintBlurredDisc(painter, QPointF(0, 10), 150, black(0.5), 20);
        paintDisc(painter, QPointF(), 150, rgb(0.10, 0.105, 0.118), white(0.12));
    }

    for (int i = 0; i < 6; ++i) {
        const double lit = m_dots[static_cast<std::size_t>(i)].value(t);
        const double shown = std::clamp(lit, 0.0, 1.0);
        const QPointF at = dotOffset(i, t * ready, isReady);
        const double radius = 11 * (0.8 + 0.2 * lit);
        // The glow is 22 across blurred by 10, at up to the dot's own scale (which overshoots a little).
        if (!reaches(painter, QRectF(at - QPointF(30, 30), QSizeF(60, 60))))
            continue;
        if (shown > 0.002) {
            painter.setOpacity(opacity * shown);
            paintBlurredDisc(painter, at, 22, formatColor(i), 10, radius / 11);
        }
        painter.setOpacity(opacity);
        fillDisc(painter, at, radius, white(0.26 * (1 - shown)));
        painter.setOpacity(opacity * shown);
        fillDisc(painter, at, radius, formatColor(i));
    }

    // Two fixed glows cross-faded, so the animation blurs nothing new.
    const double strong = std::clamp(ready, 0.0, 1.0);
    if (!reaches(painter, QRectF(-45, -45, 90, 90))) {
        painter.restore();
        return;
    }
    painter.setOpacity(opacity * 0.2 * (1 - strong));
    paintBlurredDisc(painter, QPointF(), 34, Qt::white, 6);
    painter.setOpacity(opacity * 0.9 * strong);
    paintBlurredDisc(painter, QPointF(), 34, Qt::white, 24);
    painter.setOpacity(opacity);
    fillDisc(painter, QPointF(), 17, Qt::white);
    painter.restore();
}

void ConnectScene::paintNode(QPainter& painter, QPointF centre, int i, double t)
{
    const Node& node = nodes()[static_cast<std::size_t>(i)];
    const double fade = easeOutRamp(t, 0.5 + 0.12 * i, 1.0 + 0.12 * i);
    if (fade <= 0.002)
        return;
    const double on = m_on[static_cast<std::size_t>(i)].value(t);
    const double shown = std::clamp(on, 0.0, 1.0);
    const bool isOn = granted(*m_model, i);
    const QPointF at = centre + node.at;
    // The badge's glow reaches 47 above its centre, the title 120 to each side.
    const QRectF area = nodeArea(i).translated(centre);
    if (!reaches(painter, QRectF(at.x() - 130, at.y() - 50, 260, area.bottom() - at.y() + 60)))
        return;
    const double opacity = painter.opacity() * fade;
    painter.save();
    painter.setPen(Qt::NoPen);

    // The badge: the node's colour with a check mark once granted, else a dark disc with the node's symbol.
    painter.setOpacity(opacity * shown * 0.8);
    paintBlurredDisc(painter, at, badge, node.color, 18);
    painter.setOpacity(opacity);
    painter.setBrush(white(0.12 * (1 - shown)));
    painter.drawEllipse(at, badge / 2, badge / 2);
    painter.setOpacity(opacity * shown);
    painter.setBrush(node.color);
    painter.drawEllipse(at, badge / 2, badge / 2);
    painter.setOpacity(opacity);
    paintDisc(painter, at, badge, Qt::NoBrush, isOn ? white(0.4) : faded(node.color, 0.6), 1.5);
    if (isOn)
        Symbols::paint(painter, QRectF(at - QPointF(10, 10), QSizeF(20, 20)), "checkmark", Qt::white);
    else
        Symbols::paint(painter, QRectF(at - QPointF(10.5, 10.5), QSizeF(21, 21)), node.symbol, node.color);

    // Title, detail and, while missing, the pill.
    double y = at.y() + badge / 2 + stackSpacing;
    const double titleHeight = QFontMetricsF(titleFont()).height();
    paintText(painter, QRectF(at.x() - 120, y, 240, titleHeight), Qt::AlignCenter, node.title, titleFont(), Qt::white);
    y += titleHeight + stackSpacing;
    const QString detail = isOn ? QStringLiteral("Connected") : node.detail;
    const double height = detailHeight(detail);
    paintText(painter, QRectF(at.x() - detailWidth / 2, y, detailWidth, height), Qt::AlignHCenter | Qt::TextWordWrap,
              detail, detailFont(), isOn ? node.color : white(0.5));
    y += height + stackSpacing;
    if (!isOn) {
        const QSizeF pill = pillSize();
        const QRectF box(at.x() - pill.width() / 2, y, pill.width(), pill.height());
        painter.setBrush(faded(node.color, 0.18));
        painter.drawRoundedRect(box, pill.height() / 2, pill.height() / 2);
        paintText(painter, box, Qt::AlignCenter, pillText(), pillFont(), node.color);
    }
    painter.restore();
}

void ConnectScene::paintScene(QPainter& painter, double t)
{
    if (!m_model)
        return;
    follow(t);
    const QPointF c = centre();
    // Kept below the moving parts: the heading and the beams' glows; moving: the marching dashes and the core (its
    // dots turn and it breathes once all is granted); kept above: the nodes, which cover the beams' ends. The beams
    // cross only under the core's opaque disc, so drawing every glow before every dash changes no pixel.
    if (drawing(Layer::below))
        paintHeading(painter, c + QPointF(0, -192), t);
    for (int i = 0; i < 3; ++i) {
        const Node& node = nodes()[static_cast<std::size_t>(i)];
        paintBeam(painter, c + node.at, c + coreAt, node.color, m_beam[static_cast<std::size_t>(i)].value(t), t);
    }
    if (drawing(Layer::moving))
        paintCore(painter, c + coreAt, t);
    if (drawing(Layer::above))
        for (int i = 0; i < 3; ++i)
            paintNode(painter, c, i, t);
}

std::optional<quint64> ConnectScene::stillLook(double t)
{
    if (!m_model)
        return std::nullopt;
    follow(t);
    // The heading, the nodes and the beams' glows depend on what is granted and on their tweens alone.
    quint64 look = m_heading.target() > 0.5 ? 1 : 0;
    if (m_heading.moving(t))
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        if (m_on[i].moving(t) || m_beam[i].moving(t))
            return std::nullopt;
        const int node = static_cast<int>(i);
        look |= (granted(*m_model, node) ? 2u : 0u) << (3 * i);
        look |= (m_on[i].target() > 0.5 ? 4u : 0u) << (3 * i);
        look |= (m_beam[i].target() > 0.5 ? 8u : 0u) << (3 * i);
    }
    return look;
}

void ConnectScene::mousePressEvent(QMouseEvent* event)
{
    if (!m_model || event->button() != Qt::LeftButton)
        return SceneWidget::mousePressEvent(event);
    const QPointF at = toScene(event->position());
    for (int i = 0; i < 3; ++i) {
        if (!nodeArea(i).contains(at))
            continue;
        // A granted node asks for nothing.
        if (granted(*m_model, i))
            return;
        switch (i) {
        case 0: m_model->requestAccessibility(); break;
        case 1: m_model->requestFinder(); break;
        default: m_model->requestFolders(); break;
        }
        return;
    }
    SceneWidget::mousePressEvent(event);
}

} // namespace morphlane
