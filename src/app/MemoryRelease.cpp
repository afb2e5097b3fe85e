#include "app/MemoryRelease.h"

#include "ui/PictureCaches.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <malloc.h>

namespace morphlane {

MemoryRelease::MemoryRelease(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_framedWindowHidden)
            PictureCaches::releaseAll();
        m_framedWindowHidden = false;
        trimNow();
    });
    QCoreApplication::instance()->installEventFilter(this);
}

void MemoryRelease::trimNow()
{
    // A closed window's pictures, layouts and backing store were freed into malloc's arenas, where they stay
    // mapped until trimmed.
    malloc_trim(0);
}

bool MemoryRelease::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    // The pictures kept for drawing (shadows, text pictures, keycaps) go with a framed window (the drop window,
    // settings, the guide); the quick panel, shown again at every tap, keeps them.
    if (!widget->windowFlags().testFlag(Qt::FramelessWindowHint))
        m_framedWindowHidden = true;
    m_timer.start();
    return false;
}

} // namespace morphlane
