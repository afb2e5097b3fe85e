#include "PillPicker.h"

#include "SettingsLook.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace morphlane {
namespace {

constexpr qreal outerPadding = 2;
constexpr qreal optionSpacing = 2;
constexpr qreal labelPadX = 10;
constexpr qreal labelPadY = 5;

QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
{
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

// What a screen reader sees: a list of choices whose value is the selected label.
class PillPickerAccessible final : public QAccessibleWidget {
public:
    explicit PillPickerAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::PageTabList)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            const auto* picker = static_cast<const PillPicker*>(widget());
            return picker->selected() >= 0 ? picker->labels().at(picker->selected()) : QString();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* pickerAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("morphlane::PillPicker") && object && object->isWidgetType())
        return new PillPickerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

PillPicker::PillPicker(QStringList labels, int selected, QWidget* parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
    , m_selected(selected >= 0 && selected < m_labels.size() ? selected : -1)
    , m_slide(new QVariantAnimation(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pickerAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A spring of response 0.2 s, damping 0.85, settles in about that time without a visible overshoot.
    m_slide->setDuration(220);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(1.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QFont PillPicker::labelFont()
{
    return settingslook::font(11.5, QFont::DemiBold);
}

std::vector<QRectF> PillPicker::optionRects() const
{
    const QFontMetricsF metrics(labelFont());
    std::vector<QRectF> rects;
    qreal x = outerPadding;
    const qreal height = std::ceil(metrics.height()) + 2 * labelPadY;
    for (const QString& label : m_labels) {
        const qreal width = std::ceil(metrics.horizontalAdvance(label)) + 2 * labelPadX;
        rects.emplace_back(x, outerPadding, width, height);
        x += width + optionSpacing;
    }
    return rects;
}

QRectF PillPicker::highlightRect() const
{
    const auto rects = optionRects();
    if (m_selected < 0 || m_selected >= static_cast<int>(rects.size()))
        return {};
    const QRectF target = rects[static_cast<std::size_t>(m_selected)];
    if (m_slide->state() != QAbstractAnimation::Running || m_highlightFrom.isEmpty())
        return target;
    return lerp(m_highlightFrom, target, m_slide->currentValue().toReal());
}

QSize PillPicker::sizeHint() const
{
    const auto rects = optionRects();
    if (rects.empty())
        return {static_cast<int>(2 * outerPadding), static_cast<int>(2 * outerPadding)};
    return {static_cast<int>(std::ceil(rects.back().right() + outerPadding)),
            static_cast<int>(std::ceil(rects.back().bottom() + outerPadding))};
}

void PillPicker::setSelected(int index)
{
    if (index < 0 || index >= m_labels.size())
        index = -1;
    if (index == m_selected)
        return;
    moveHighlightTo(index);
}

void PillPicker::moveHighlightTo(int index)
{
    m_highlightFrom = highlightRect();
    m_selected = index;
    if (!m_highlightFrom.isEmpty() && index >= 0) {
        m_slide->stop();
        m_slide->setStartValue(0.0);
        m_slide->setEndValue(1.0);
        m_slide->start();
    }
    update();
    QAccessibleValueChangeEvent event(this, index >= 0 ? m_labels[index] : QString());
    QAccessible::updateAccessibility(&event);
}

void PillPicker::choose(int index)
{
    if (index < 0 || index >= m_labels.size())
        return;
    if (index != m_selected)
        moveHighlightTo(index);
    if (m_chosen)
        m_chosen(index);
}

void PillPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF whole(QPointF(0, 0), QSizeF(sizeHint()));
    const qreal radius = whole.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(settingslook::white(0.08));
    painter.drawRoundedRect(whole, radius, radius);

    const QRectF highlight = highlightRect();
    if (!highlight.isEmpty()) {
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(highlight, highlight.height() / 2, highlight.height() / 2);
    }
    painter.setFont(labelFont());
    const auto rects = optionRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool selected = static_cast<int>(i) == m_selected;
        painter.setPen(selected ? QColor(Qt::black) : settingslook::white(0.7));
        painter.drawText(rects[i], Qt::AlignCenter | Qt::TextSingleLine, m_labels[static_cast<int>(i)]);
    }
    settingslook::paintFocusRing(painter, *this, whole, radius);
}

void PillPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto rects = optionRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position())) {
            choose(static_cast<int>(i));
            return;
        }
}

void PillPicker::keyPressEvent(QKeyEvent* event)
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (event->key() == Qt::Key_Left)
        step = rightToLeft ? 1 : -1;
    else if (event->key() == Qt::Key_Right)
        step = rightToLeft ? -1 : 1;
    if (step == 0 || m_labels.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int from = m_selected < 0 ? (step > 0 ? -1 : static_cast<int>(m_labels.size())) : m_selected;
    const int to = std::clamp(from + step, 0, static_cast<int>(m_labels.size()) - 1);
    choose(to);
}

} // namespace morphlane
