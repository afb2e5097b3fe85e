#include "quick/QuickConvertView.h"

#include "HintPill.h"
#include "ProblemPill.h"
#include "RadialMenu.h"
#include "platform/LatencyTrace.h"
#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <QPainterPath>
#include <QWindow>

namespace morphlane {

using Model = QuickConvertModel;

QuickConvertView::QuickConvertView(QuickConvertModel* model, CloseAction close, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_close(std::move(close))
{
    setAttribute(Qt::WA_NoSystemBackground);
    connect(model, &Model::problemChanged, this, &QuickConvertView::problemChanged);
    connect(model, &Model::choicesChanged, this, &QuickConvertView::fittingSizeChanged);
    problemChanged();
    resize(sizeHint());
}

QuickConvertView::~QuickConvertView() = default;

void QuickConvertView::problemChanged()
{
    if (!m_model)
        return;
    const auto problem = m_model->problem();
    delete m_pill;
    m_pill = nullptr;
    if (problem) {
        // The ring starts from scratch the next time it is shown.
        delete m_ring;
        m_ring = nullptr;
        m_pill = new ProblemPill(*problem, this);
        m_pill->setComposited(m_composited);
        m_pill->setGeometry(rect());
        m_pill->show();
    } else if (!m_ring) {
        m_ring = new RadialMenu(m_model, m_close, this);
        m_ring->setComposited(m_composited);
        connect(m_ring->hint(), &HintPill::textChanged, this, &QuickConvertView::applyWindowShape);
        m_ring->setGeometry(rect());
        m_ring->show();
    }
    updateGeometry();
    Q_EMIT fittingSizeChanged();
    applyWindowShape();
}

QSize QuickConvertView::sizeHint() const
{
    if (m_pill)
        return m_pill->sizeHint();
    return m_ring ? m_ring->sizeHint() : QSize();
}

void QuickConvertView::resizeEvent(QResizeEvent*)
{
    if (m_ring)
        m_ring->setGeometry(rect());
    if (m_pill)
        m_pill->setGeometry(rect());
    applyWindowShape();
}

void QuickConvertView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    LatencyTrace::mark("view: shown");
    refreshComposition();
    LatencyTrace::mark("view: composition known");
}

void QuickConvertView::refreshComposition()
{
    const bool translucent = window()->testAttribute(Qt::WA_TranslucentBackground);
    setComposited(translucent && Platform::instance().windowSystem().hasCompositor());
}

void QuickConvertView::setComposited(bool composited)
{
    m_composited = composited;
    if (m_ring)
        m_ring->setComposited(composited);
    if (m_pill)
        m_pill->setComposited(composited);
    applyWindowShape();
}

QRegion QuickConvertView::opaqueShape() const
{
    QPainterPath shape;
    if (m_pill) {
        shape = m_pill->capsule().translated(m_pill->pos());
    } else if (m_ring) {
        shape = m_ring->disc().translated(m_ring->pos());
        const QRectF hint = m_ring->hint()->capsule();
        if (!hint.isEmpty())
            shape.addRoundedRect(hint.translated(m_ring->pos()), hint.height() / 2, hint.height() / 2);
    }
    return QRegion(shape.toFillPolygon().toPolygon());
}

void QuickConvertView::applyWindowShape()
{
    // Only a view that is its window, or the window's direct content, speaks for the window.
    if (window() != this && parentWidget() != window())
        return;
    QWindow* handle = window()->windowHandle();
    if (!handle || !isVisible() || !Platform::instance().isX11())
        return;
    WindowSystem& windows = Platform::instance().windowSystem();
    windows.setBlurBehind(handle, m_composited);
    windows.setShapeMask(handle, m_composited ? QRegion() : opaqueShape().translated(mapTo(window(), QPoint())));
}

} // namespace morphlane
