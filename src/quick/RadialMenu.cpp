#include "RadialMenu.h"

#include "Glass.h"
#include "HintPill.h"
#include "Hub.h"
#include "QuickLook.h"
#include "RadialButton.h"
#include "ResultCaption.h"
#include "SoftShadow.h"
#include "platform/LatencyTrace.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace morphlane {
namespace {

using Model = QuickConvertModel;

const Motion discSpring = Motion::spring(0.3, 0.8);
const Motion hintFade = Motion::easeOut(0.2, 0.12);
const Motion phaseSpring = Motion::spring(0.25, 0.85);

// The buttons fly out one after another, clockwise from the top.
Motion optionsSpring(std::size_t index)
{
    return Motion::spring(0.34, 0.7, 0.022 * static_cast<double>(index));
}

bool isFinished(const Model::Phase& phase)
{
    return std::holds_alternative<Model::Done>(phase) || std::holds_alternative<Model::Failed>(phase) ||
           std::holds_alternative<Model::Undone>(phase);
}

} // namespace

RadialMenu::RadialMenu(QuickConvertModel* model, CloseAction close, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_close(std::move(close))
    , m_hub(new Hub(model, this))
    , m_caption(new ResultCaption(model, this))
    , m_hint(new HintPill(model, this))
    , m_ticker([this](double s) { return frame(s); }, this)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    m_finished = isFinished(model->phase());
    m_hint->setOpacity(0);

    connect(model, &Model::choicesChanged, this, &RadialMenu::rebuildButtons);
    connect(model, &Model::selectedChanged, this, [this] { updateButtons(false); });
    connect(model, &Model::lastChoiceChanged, this, [this] { updateButtons(false); });
    connect(model, &Model::phaseChanged, this, [this] {
        m_finished = isFinished(m_model->phase());
        updateButtons(false);
    });
    connect(model, &Model::showIDChanged, this, &RadialMenu::replayOpening);
    connect(model, &Model::subGroupChanged, this, [this] {
        // The new set of buttons flies out from the centre again while the disc stays.
        collapse(false);
        openLater(false);
    });
    rebuildButtons();
    resize(sizeHint());
}

RadialMenu::~RadialMenu() = default;

// ---- Geometry ----

RingGeometry RadialMenu::ring() const
{
    return RingGeometry(m_model ? static_cast<int>(m_model->choices().size()) : 0);
}

QSize RadialMenu::sizeHint() const
{
    const QSizeF size = ring().size();
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QPointF RadialMenu::center() const
{
    const RingGeometry r = ring();
    return QPointF((width() - r.size().width()) / 2, (height() - r.size().height()) / 2) + r.center();
}

QPointF RadialMenu::point(int index) const
{
    const RingGeometry r = ring();
    return center() - r.center() + r.point(index);
}

QPainterPath RadialMenu::disc() const
{
    const double radius = ring().discDiameter() / 2;
    QPainterPath path;
    path.addEllipse(center(), radius, radius);
    return path;
}

// ---- Buttons ----

void RadialMenu::rebuildButtons()
{
    if (!m_model)
        return;
    const auto& choices = m_model->choices();
    while (m_buttons.size() > choices.size()) {
        delete m_buttons.back();
        m_buttons.pop_back();
        m_motions.pop_back();
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i < m_buttons.size()) {
            m_buttons[i]->setChoice(choices[i]);
            continue;
        }
        m_buttons.push_back(new RadialButton(choices[i], this));
        m_motions.emplace_back();
        m_buttons.back()->show();
    }
    m_hub->raise();
    m_caption->raise();
    m_hint->raise();
    updateGeometry();
    updateButtons(true);
}

void RadialMenu::updateButtons(bool optionsChanged)
{
    if (!m_model)
        return;
    const auto& phase = m_model->phase();
    const bool choosing = std::holds_alternative<Model::Choosing>(phase);
    const bool working = std::holds_alternative<Model::Working>(phase);
    const auto& choices = m_model->choices();
    for (std::size_t i = 0; i < m_buttons.size() && i < choices.size(); ++i) {
        const bool converting = working && m_model->lastChoice() == choices[i];
        m_buttons[i]->setSelected(choosing && static_cast<int>(i) == m_model->selected());
        m_buttons[i]->setConverting(converting);

        double opacity = m_optionsOut ? 1 : 0;
        if (m_finished)
            opacity = 0;
        else if (working && !converting)
            opacity = 0.25;
        const Motion motion = optionsChanged ? optionsSpring(i) : phaseSpring;
        ButtonMotion& m = m_motions[i];
        m.out.animateTo(m_optionsOut ? 1 : 0, optionsSpring(i));
        m.scale.animateTo(m_optionsOut && !m_finished ? 1 : 0.4, motion);
        m.opacity.animateTo(opacity, motion);
    }
    m_ticker.start();
    placeParts();
}

// ---- Opening ----

void RadialMenu::collapse(bool disc)
{
    if (disc) {
        m_expanded = false;
        m_disc.setValue(0);
        m_hintOpacity.setValue(0);
    }
    m_optionsOut = false;
    updateButtons(true);
    for (ButtonMotion& m : m_motions) {
        m.out.finish();
        m.scale.finish();
        m.opacity.finish();
    }
    placeParts();
    update();
}

void RadialMenu::openLater(bool disc)
{
    // The collapsed state is drawn first, so that the change back to open animates.
    const int ticket = ++m_openTicket;
    m_openPending = true;
    m_openDisc = m_openDisc || disc;
    QTimer::singleShot(0, this, [this, ticket] {
        if (ticket == m_openTicket && m_openPending)
            openNow();
    });
}

void RadialMenu::openNow()
{
    m_openPending = false;
    if (m_openDisc) {
        m_expanded = true;
        m_disc.animateTo(1, discSpring);
        m_hintOpacity.animateTo(1, hintFade);
    }
    m_openDisc = false;
    m_optionsOut = true;
    updateButtons(true);
    m_ticker.start();
}

void RadialMenu::replayOpening()
{
    collapse(true);
    openLater(true);
}

void RadialMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        replayOpening();
    }
}

// ---- Animation ----

bool RadialMenu::frame(double seconds)
{
    bool moving = m_disc.advance(seconds);
    moving = m_hintOpacity.advance(seconds) || moving;
    for (ButtonMotion& m : m_motions) {
        moving = m.out.advance(seconds) || moving;
        moving = m.scale.advance(seconds) || moving;
        moving = m.opacity.advance(seconds) || moving;
    }
    placeParts();
    update();
    return moving;
}

void RadialMenu::finishAnimations()
{
    if (m_openPending)
        openNow();
    m_disc.finish();
    m_hintOpacity.finish();
    for (ButtonMotion& m : m_motions) {
        m.out.finish();
        m.scale.finish();
        m.opacity.finish();
    }
    for (RadialButton* button : m_buttons)
        button->finishAnimations();
    m_hub->finishAnimations();
    m_caption->finishAnimations();
    m_hint->finishAnimations();
    placeParts();
    update();
}

bool RadialMenu::isAnimating() const
{
    if (m_ticker.isActive() || m_openPending || m_hub->isAnimating() || m_caption->isAnimating() ||
        m_hint->isAnimating())
        return true;
    return std::any_of(m_buttons.begin(), m_buttons.end(), [](const RadialButton* b) { return b->isAnimating(); });
}

void RadialMenu::setComposited(bool composited)
{
    m_composited = composited;
    m_hub->setComposited(composited);
    m_hint->setBacked(!composited);
    update();
}

void RadialMenu::placeParts()
{
    const QPointF c = center();
    const RingGeometry r = ring();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const ButtonMotion& m = m_motions[i];
        const QPointF place = c + (point(static_cast<int>(i)) - c) * m.out.value();
        m_buttons[i]->place(place, std::max(0.0, m.scale.value()), m.opacity.value());
    }
    m_hub->placeAt(c);
    m_caption->setCaptionWidth(r.captionWidth());
    m_caption->placeAt(c - r.center() + r.captionCenter());
    m_hint->placeAt(c - r.center() + r.hintCenter());
    m_hint->setOpacity(m_hintOpacity.value());
}

void RadialMenu::resizeEvent(QResizeEvent*)
{
    placeParts();
}

// ---- Painting ----

void RadialMenu::paintEvent(QPaintEvent*)
{
    // Without a compositor the window is cut to the disc, so the disc cannot grow or fade there.
    const double shown = m_composited ? std::clamp(m_disc.value(), 0.0, 1.0) : 1.0;
    if (shown <= 0.001)
        return;
    LatencyTrace::mark("ring: paint");
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown);
    const QPointF c = center();
    const double scale = m_composited ? 0.7 + 0.3 * m_disc.value() : 1.0;
    painter.translate(c);
    painter.scale(scale, scale);
    painter.translate(-c);
    if (m_composited)
        SoftShadow::drawCircle(painter, c, ring().discDiameter(), QuickLook::black(0.45), 16, QPointF(0, 8));
    Glass::paintDisc(painter, c, ring().discDiameter(), QuickLook::white(0.12), m_composited);
    LatencyTrace::mark("ring: painted");
}

// ---- Pointer ----

void RadialMenu::aim(QPointF p)
{
    if (!m_model || !std::holds_alternative<Model::Choosing>(m_model->phase()) || m_model->choices().empty())
        return;
    const auto index = ring().aim(p - (center() - ring().center()));
    if (index && *index != m_model->selected())
        m_model->setSelected(*index);
}

void RadialMenu::tap(QPointF p)
{
    if (!m_model)
        return;
    const auto close = [this] {
        if (m_close)
            m_close();
    };
    const auto& phase = m_model->phase();
    if (std::holds_alternative<Model::Working>(phase))
        return;
    if (const auto* done = std::get_if<Model::Done>(&phase)) {
        m_model->reveal(std::vector(done->results), m_close);
        return;
    }
    if (!std::holds_alternative<Model::Choosing>(phase)) {
        close();
        return;
    }
    const bool onHub = ring().inDeadZone(p - (center() - ring().center()));
    if (const auto current = m_model->current(); current && !onHub)
        m_model->convert(*current);
    else if (m_model->subGroup())
        m_model->closeGroup();
    else
        close();
}

void RadialMenu::pointerAt(QPointF p)
{
    const bool inside = ring().inHitArea(p - (center() - ring().center()));
    if (inside) {
        m_pointerInside = true;
        if (m_model)
            m_model->setHovering(true);
        aim(p);
    } else if (m_pointerInside) {
        m_pointerInside = false;
        if (m_model)
            m_model->setHovering(false);
    }
}

void RadialMenu::mouseMoveEvent(QMouseEvent* event)
{
    pointerAt(event->position());
}

void RadialMenu::mousePressEvent(QMouseEvent* event)
{
    m_pressInside =
        event->button() == Qt::LeftButton && ring().inHitArea(event->position() - (center() - ring().center()));
}

void RadialMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const bool inside = ring().inHitArea(event->position() - (center() - ring().center()));
    if (event->button() == Qt::LeftButton && m_pressInside && inside)
        tap(event->position());
    m_pressInside = false;
}

void RadialMenu::leaveEvent(QEvent*)
{
    if (m_pointerInside) {
        m_pointerInside = false;
        if (m_model)
            m_model->setHovering(false);
    }
}

} // namespace morphlane
