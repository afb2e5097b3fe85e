#include "ui/VisualEffectBackground.h"

#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

namespace morphlane {

VisualEffectBackground::VisualEffectBackground(Material material, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

VisualEffectBackground::~VisualEffectBackground()
{
    if (m_maskedWindow && m_maskedWindow->windowHandle())
        Platform::instance().windowSystem().setShapeMask(m_maskedWindow->windowHandle(), QRegion());
}

void VisualEffectBackground::setShape(const QPainterPath& shape)
{
    m_shape = shape;
    updateWindowMask();
    update();
}

QPainterPath VisualEffectBackground::shape() const
{
    if (!m_shape.isEmpty())
        return m_shape;
    QPainterPath whole;
    whole.addRect(rect());
    return whole;
}

void VisualEffectBackground::makeTranslucent(QWidget* window)
{
    window->setAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectBackground::paint(QPainter& painter, const QPainterPath& shape, Material material, bool composited,
                                   bool windowActive)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, look::backdropFill(material, composited, windowActive));
    painter.restore();
}

void VisualEffectBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, shape(), m_material, m_composited, isActiveWindow());
}

void VisualEffectBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void VisualEffectBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateWindowMask();
}

void VisualEffectBackground::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    updateWindowMask();
}

bool VisualEffectBackground::event(QEvent* event)
{
    // A window passes its activation on to its children; a backdrop that is a window itself gets it directly.
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) && isVisible()) {
        refresh();
        update();
    }
    return QWidget::event(event);
}

void VisualEffectBackground::refresh()
{
    QWidget* top = window();
    WindowSystem& windows = Platform::instance().windowSystem();
    m_composited = windows.hasCompositor() && top->testAttribute(Qt::WA_TranslucentBackground);
    if (QWindow* handle = top->windowHandle(); handle && m_composited)
        windows.setBlurBehind(handle, look::backdropBlurs(m_material, true, isActiveWindow()));
    updateWindowMask();
}

void VisualEffectBackground::updateWindowMask()
{
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    if (!handle || !isVisible())
        return;
    WindowSystem& windows = Platform::instance().windowSystem();
    const QPainterPath inWindow = shape().translated(mapTo(top, QPoint(0, 0)));
    QPainterPath whole;
    whole.addRect(top->rect());
    // A translucent backdrop needs no mask: the compositor shows what lies outside the shape. Nor does a backdrop
    // that covers the whole window (a path does not "contain" one whose edges it shares, hence the difference).
    if (m_composited || whole.subtracted(inWindow).isEmpty()) {
        if (m_maskedWindow == top)
            windows.setShapeMask(handle, QRegion());
        m_maskedWindow = nullptr;
        return;
    }
    windows.setShapeMask(handle, QRegion(inWindow.toFillPolygon().toPolygon()));
    m_maskedWindow = top;
}

} // namespace morphlane
