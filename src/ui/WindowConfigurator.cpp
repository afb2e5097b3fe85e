#include "ui/WindowConfigurator.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>
#include <QWindow>

#include <optional>
#include <utility>
#include <vector>

namespace morphlane {
namespace {

// Lives as a child of the window it moves, so it stays when the configurator goes.
class BackgroundMover final : public QObject {
public:
    explicit BackgroundMover(QWidget* window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("morphlane-background-mover"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Presses and moves that a child widget did not accept propagate to the window: that is its background.
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            m_press.reset();
            if (press->button() == Qt::LeftButton)
                m_press = press->globalPosition().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!m_press || !(move->buttons() & Qt::LeftButton) || !window->windowHandle())
                return false;
            const QPoint travel = move->globalPosition().toPoint() - *m_press;
            if (travel.manhattanLength() < QApplication::startDragDistance())
                return false;
            m_press.reset();
            // The window manager moves the window from here on with the pointer.
            return window->windowHandle()->startSystemMove();
        }
        case QEvent::MouseButtonRelease: m_press.reset(); return false;
        default: return false;
        }
    }

private:
    // Where the left button went down on the background, until the move starts or the button comes up. A move
    // handed to the window manager at the press itself would leave it moving the window after a quick click:
    // the release can reach the server before the window manager has taken the pointer.
    std::optional<QPoint> m_press;
};

// Declines a close of the window it watches and hides the window instead.
class HideOnClose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        hideAfterLastFrame(static_cast<QWidget*>(watched));
        return true;
    }
};

/// How long a hide waits for the compositor's answer to the window's last frame. A compositor that does not draw the
/// window (covered, on another desktop) may not answer at all.
constexpr int lastFrameWaitMs = 500;

const QString lastFrameHideName = QStringLiteral("morphlane-last-frame-hide");

// A hide waiting for the compositor's answer to the window's last frame. Until then the window paints nothing: the
// repaints asked for (the top-level widget's update requests, the platform window's exposes) are held back, so no
// new frame goes out; the platform window's own update request, asked for at the start, comes once the frame out
// has been answered (Qt's Wayland plugin holds it back until then), and the window is hidden at that moment.
class LastFrameHide final : public QObject {
public:
    LastFrameHide(QWidget* window, std::function<void()> hidden)
        : QObject(window)
        , m_window(window)
        , m_handle(window->windowHandle())
    {
        then(std::move(hidden));
        setObjectName(lastFrameHideName);
        m_window->setUpdatesEnabled(false);
        m_window->installEventFilter(this);
        m_handle->installEventFilter(this);
        m_handle->requestUpdate();
        QTimer::singleShot(lastFrameWaitMs, this, [this] { finish(true); });
    }

    void then(std::function<void()> hidden)
    {
        if (hidden)
            m_hidden.push_back(std::move(hidden));
    }

    /// Ends the wait: the window is hidden and `hidden` runs, or (called off) the window paints again.
    void finish(bool hide)
    {
        if (m_done)
            return;
        m_done = true;
        // No longer found as the window's hide under way, though it is deleted later.
        setObjectName(QString());
        m_window->removeEventFilter(this);
        if (m_handle)
            m_handle->removeEventFilter(this);
        const auto actions = hide ? std::exchange(m_hidden, {}) : std::vector<std::function<void()>>{};
        const QPointer<LastFrameHide> self(this);
        const QPointer<QWidget> window(m_window);
        if (hide)
            window->hide();
        if (window) {
            window->setUpdatesEnabled(true);
            // The repaint manager waits for the update request it sent, which may have been held back.
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
        if (self)
            self->deleteLater();
        for (const auto& action : actions)
            action();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done)
            return false;
        if (watched == m_handle && event->type() == QEvent::UpdateRequest) {
            finish(true);
            return true;
        }
        return (watched == m_window && event->type() == QEvent::UpdateRequest) ||
               (watched == m_handle && event->type() == QEvent::Expose);
    }

private:
    QWidget* m_window;
    QPointer<QWindow> m_handle;
    std::vector<std::function<void()>> m_hidden;
    bool m_done = false;
};

LastFrameHide* pendingHide(QWidget* window)
{
    return window->findChild<LastFrameHide*>(lastFrameHideName, Qt::FindDirectChildrenOnly);
}

} // namespace

WindowConfigurator::WindowConfigurator(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    configureWindow();
}

bool WindowConfigurator::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        configureWindow();
    return QWidget::event(event);
}

void WindowConfigurator::configureWindow()
{
    if (!parentWidget())
        return;
    QWidget* top = window();
    if (!top->findChild<BackgroundMover*>(QStringLiteral("morphlane-background-mover"), Qt::FindDirectChildrenOnly))
        new BackgroundMover(top);
}

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    // A window the window manager iconified is Qt::WindowMinimized here; leaving that state maps it again.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    callOffHide(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void hideAfterLastFrame(QWidget* window, std::function<void()> hidden)
{
    // Qt's Wayland plugin takes the frame's answer without a lock before 6.5 (qtwayland change 445585).
    static const bool racesFrames = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
                                    QLibraryInfo::version() < QVersionNumber(6, 5);
    detail::hideAfterLastFrame(window, std::move(hidden), racesFrames);
}

void detail::hideAfterLastFrame(QWidget* window, std::function<void()> hidden, bool waitForFrame)
{
    if (!window)
        return;
    if (LastFrameHide* hide = pendingHide(window)) {
        // Already on its way out: `hidden` follows the hide under way.
        hide->then(std::move(hidden));
        return;
    }
    QWindow* handle = window->windowHandle();
    if (waitForFrame && window->isVisible() && handle && handle->handle() && handle->isVisible()) {
        new LastFrameHide(window, std::move(hidden));
        return;
    }
    window->hide();
    if (hidden)
        hidden();
}

void callOffHide(QWidget* window)
{
    if (LastFrameHide* hide = window ? pendingHide(window) : nullptr)
        hide->finish(false);
}

void hideOnClose(QWidget* window)
{
    window->installEventFilter(new HideOnClose(window));
}

} // namespace morphlane
