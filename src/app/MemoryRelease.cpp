#include "app/MemoryRelease.h"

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
    connect(&m_timer, &QTimer::timeout, this, &MemoryRelease::trimNow);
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
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        m_timer.start();
    return false;
}

} // namespace morphlane
