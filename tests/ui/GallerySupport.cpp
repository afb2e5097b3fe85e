#include "GallerySupport.h"

#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <QDir>
#include <QWidget>

#include <cstdlib>

namespace morphlane::test {

void keep(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(MORPHLANE_GALLERY_DIR);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QImage snapshot(QWidget& widget, const QString& name)
{
    QImage image = widget.grab().toImage();
    keep(image, name);
    return image;
}

QColor at(const QImage& image, qreal x, qreal y)
{
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

Compositor::Compositor()
{
    m_process.setProgram(QStringLiteral("xcompmgr"));
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start();
}

Compositor::~Compositor()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
    waitUntil([] { return !Platform::instance().windowSystem().hasCompositor(); }, 5000);
}

bool Compositor::running()
{
    return waitUntil([] { return Platform::instance().windowSystem().hasCompositor(); }, 10000);
}

} // namespace morphlane::test
