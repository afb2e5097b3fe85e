#include "ui/WindowConfigurator.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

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
        // Presses that a child widget did not accept propagate to the window: that is its background.
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* press = static_cast<QMouseEvent*>(event);
        auto* window = static_cast<QWidget*>(watched);
        if (press->button() != Qt::LeftButton || !window->windowHandle())
            return false;
        return window->windowHandle()->startSystemMove();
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

} // namespace morphlane
