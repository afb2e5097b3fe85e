#include "ui/WindowConfigurator.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

#include <optional>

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
        static_cast<QWidget*>(watched)->hide();
        return true;
    }
};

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
    window->show();
    window->raise();
    window->activateWindow();
}

void hideOnClose(QWidget* window)
{
    window->installEventFilter(new HideOnClose(window));
}

} // namespace morphlane
