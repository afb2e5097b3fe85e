#include "QuickPanel.h"

#include "quick/QuickConvertView.h"
#include "ui/VisualEffectBackground.h"

namespace morphlane {

QuickPanel::QuickPanel(QuickConvertModel* model, QuickConvertModel::CloseAction close)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus)
    , m_view(new QuickConvertView(model, std::move(close), this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    VisualEffectBackground::makeTranslucent(this);
    setWindowTitle(QStringLiteral("Morphlane"));
    resize(280, 56);
}

bool QuickPanel::covers(QPoint global) const
{
    if (!isVisible())
        return false;
    return m_view->opaqueShape().contains(m_view->mapFromGlobal(global));
}

void QuickPanel::setContent(const QSize& size, const QPoint& offset)
{
    m_contentSize = size;
    m_contentOffset = offset;
    layOut();
}

void QuickPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void QuickPanel::layOut()
{
    if (m_contentSize.isEmpty()) {
        // The mask is ours only while the window is bigger than its content (the view may shape the window).
        if (m_masked)
            clearMask();
        m_masked = false;
        m_view->setGeometry(rect());
        return;
    }
    QRect frame(QPoint(), m_contentSize);
    frame.moveCenter(rect().center() + m_contentOffset);
    m_view->setGeometry(frame);
    setMask(QRegion(frame));
    m_masked = true;
}

} // namespace morphlane
