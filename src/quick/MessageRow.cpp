#include "MessageRow.h"

#include "Keycap.h"
#include "QuickGeometry.h"
#include "QuickLook.h"
#include "quick/PrivacyPanes.h"
#include "ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace morphlane {
namespace {

QFont sentenceFont()
{
    return QuickLook::font(13, QFont::Medium);
}

QFont buttonFont()
{
    return QuickLook::font(12, QFont::DemiBold);
}

bool showsKeycaps(MessageRow::Problem problem)
{
    using P = MessageRow::Problem;
    return problem == P::ready || problem == P::needsAccessibility || problem == P::noSelection;
}

} // namespace

// ---- CapsuleButton ----

CapsuleButton::CapsuleButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

QSize CapsuleButton::sizeHint() const
{
    const double title = QFontMetricsF(buttonFont()).horizontalAdvance(text());
    return QSizeF(PillGeometry::buttonWidth(title), PillGeometry::buttonHeight).toSize();
}

bool CapsuleButton::hitButton(const QPoint& pos) const
{
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(pos);
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(buttonFont());
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text());
}

// ---- MessageRow ----

QString MessageRow::sentence(Problem problem)
{
    switch (problem) {
    case Problem::noSelection: return QStringLiteral("Select a file in the file manager first");
    case Problem::notAllowed: return QStringLiteral("Allow Morphlane to read your file manager selection");
    case Problem::unsupported: return QStringLiteral("This file type can't be converted yet");
    case Problem::mixed: return QStringLiteral("These files have no format in common");
    case Problem::needsAccessibility: return QStringLiteral("Allow keyboard access so Shift+Ctrl works");
    case Problem::ready: return QStringLiteral("Select a file in the file manager, then tap Shift+Ctrl");
    }
    return {};
}

std::optional<MessageRow::Action> MessageRow::action(Problem problem)
{
    switch (problem) {
    case Problem::needsAccessibility:
        return Action{QStringLiteral("Allow"), [] { PrivacyPanes::requestKeyboardAccess(); }};
    case Problem::notAllowed:
        // Where the desktop asks in a dialog of its own (GNOME's remote desktop), no settings pane grants it.
        if (PrivacyPanes::desktopAsksForSelectionAccess())
            return Action{QStringLiteral("Allow"), [] { PrivacyPanes::askForSelectionAccess(); }};
        return Action{QStringLiteral("Open Settings"), [] { PrivacyPanes::openAutomation(); }};
    default: return std::nullopt;
    }
}

const char* MessageRow::symbol(Problem problem)
{
    switch (problem) {
    case Problem::notAllowed: return "lock.fill";
    case Problem::unsupported:
    case Problem::mixed: return "questionmark.circle";
    default: return nullptr;
    }
}

MessageRow::MessageRow(Problem problem, QWidget* parent)
    : QWidget(parent)
    , m_problem(problem)
{
    if (showsKeycaps(problem)) {
        m_keycaps.push_back(new Keycap(QStringLiteral("Shift"), this));
        m_keycaps.push_back(new Keycap(QStringLiteral("Ctrl"), this));
    }
    if (const auto act = action(problem)) {
        m_button = new CapsuleButton(act->title, this);
        connect(m_button, &QAbstractButton::clicked, this, [perform = act->perform] { perform(); });
    }
    resize(sizeHint());
}

double MessageRow::leadingWidth() const
{
    if (m_keycaps.empty())
        return PillGeometry::symbolFrameWidth;
    return PillGeometry::keycapPairWidth(m_keycaps.front()->sizeHint().width(), m_keycaps.back()->sizeHint().width());
}

QSize MessageRow::sizeHint() const
{
    const double text = QFontMetricsF(sentenceFont()).horizontalAdvance(sentence(m_problem));
    const std::optional<double> button = m_button ? std::optional<double>(m_button->sizeHint().width()) : std::nullopt;
    const double height = m_button ? PillGeometry::buttonHeight : PillGeometry::keycapSize;
    return QSizeF(std::ceil(PillGeometry::rowWidth(leadingWidth(), text, button)), height).toSize();
}

void MessageRow::resizeEvent(QResizeEvent*)
{
    double x = PillGeometry::rowLeftPadding;
    for (Keycap* cap : m_keycaps) {
        cap->move(QPointF(x, (height() - PillGeometry::keycapSize) / 2).toPoint());
        x += cap->width() + PillGeometry::keycapGap;
    }
    if (m_button) {
        m_button->resize(m_button->sizeHint());
        m_button->move(width() - m_button->width(), (height() - m_button->height()) / 2);
    }
}

void MessageRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double middle = height() / 2.0;
    double x = PillGeometry::rowLeftPadding;
    if (const char* name = symbol(m_problem)) {
        const QRectF frame(x, middle - 10, PillGeometry::symbolFrameWidth, 20);
        Symbols::paint(painter, QRectF(frame.center().x() - 8, frame.center().y() - 8, 16, 16), name,
                       QuickLook::white(0.6));
    }
    x += leadingWidth() + PillGeometry::rowSpacing;
    painter.setFont(sentenceFont());
    painter.setPen(QuickLook::white(0.85));
    const double right = m_button ? m_button->x() - PillGeometry::rowSpacing * 2 - PillGeometry::spacerMinimum
                                  : width() - PillGeometry::rowRightPadding(false);
    painter.drawText(QRectF(x, 0, std::max(0.0, right - x + 1), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     sentence(m_problem));
}

} // namespace morphlane
