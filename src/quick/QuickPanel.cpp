#include "QuickPanel.h"

#include "platform/LatencyTrace.h"
#include "quick/QuickConvertView.h"
#include "ui/VisualEffectBackground.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace morphlane {

namespace {

constexpr int grabFallbackMs = 150;

} // namespace

QuickPanel::QuickPanel(QuickConvertModel* model, QuickConvertModel::CloseAction close)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus)
    , m_close(close)
    , m_view(new QuickConvertView(model, std::move(close), this))
{
    // On X11 the window bypasses the window manager, which therefore ignores its state property: it is mapped on
    // top and raised at each showing. Asked to stay on top as well, Qt would write that property at each showing
    // and read it back when the server reports the change, a round trip before the first frame.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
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
        if (m_masked && windowHandle())
            windowHandle()->setMask(QRegion());
        m_masked = false;
        m_inputRegion = QRegion();
        m_view->setGeometry(rect());
        return;
    }
    QRect frame(QPoint(), m_contentSize);
    frame.moveCenter(rect().center() + m_contentOffset);
    m_view->setGeometry(frame);
    // Only the content takes pointer input. The window's own mask, not the widget's: a widget's mask would also
    // keep painting inside it, and the content of an earlier showing elsewhere in the window would stay on screen.
    m_inputRegion = QRegion(frame);
    m_masked = true;
    applyInputRegion();
}

void QuickPanel::applyInputRegion()
{
    if (!m_masked)
        return;
    if (!windowHandle())
        create();
    // A Wayland window has its surface only while shown, and the region is dropped without one; it is set again
    // once the window is exposed (cleared first: an unchanged region would not reach the new surface).
    windowHandle()->setMask(QRegion());
    windowHandle()->setMask(m_inputRegion);
}

void QuickPanel::grabKeyboardOnceShown()
{
    if (m_exposed) {
        grabKeyboard();
        return;
    }
    m_grabPending = true;
    // Should the server never report the window exposed, the keyboard is still taken.
    QTimer::singleShot(grabFallbackMs, this, [this] {
        if (m_grabPending && isVisible())
            exposed();
    });
}

void QuickPanel::releaseKeyboardGrab()
{
    m_grabPending = false;
    releaseKeyboard();
}

void QuickPanel::exposed()
{
    const bool first = !m_exposed;
    m_exposed = true;
    if (first)
        applyInputRegion();
    if (first && m_firstFrame)
        m_firstFrame();
    if (!m_grabPending)
        return;
    m_grabPending = false;
    grabKeyboard();
    LatencyTrace::mark("panel: keyboard grabbed");
}

bool QuickPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (windowHandle())
            windowHandle()->installEventFilter(this);
        break;
    case QEvent::Hide: m_exposed = false; break;
    case QEvent::Close:
        // Closed by the desktop (GNOME shows the panel as a window of its own: Alt+F4): the panel closes as it
        // does itself, fading out before it hides. Accepted, the close would hide it behind its controller's back
        // and destroy its platform window while the fade has repaints queued (on Wayland, Qt 6.4 then reads the
        // gone window).
        event->ignore();
        if (m_close)
            m_close();
        return true;
    default: break;
    }
    return QWidget::event(event);
}

bool QuickPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle() || event->type() != QEvent::Expose)
        return QWidget::eventFilter(watched, event);
    // The window paints and sends its frame while it handles the exposure. The keyboard grab follows at once,
    // so that the server has it before anyone can see the frame (a key pressed on seeing the panel is the
    // panel's); the event is handled here for that, nothing else filters the panel's window.
    LatencyTrace::mark("panel: expose begins");
    watched->event(event);
    LatencyTrace::mark("panel: exposed (painted and flushed)");
    if (isVisible() && windowHandle()->isExposed())
        exposed();
    return true;
}

} // namespace morphlane
