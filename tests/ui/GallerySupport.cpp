#include "GallerySupport.h"

#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>

namespace morphlane::test {

void keep(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(MORPHLANE_GALLERY_DIR);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QImage screenOf(const QWidget& widget)
{
    // Where the X server has the window (it knows better than Qt where a window that bypasses the window manager
    // went), read from the root window.
    const QWidget* window = widget.window();
    const QPoint inWindow = widget.mapTo(window, QPoint());
    QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(window->winId(), inWindow.x(), inWindow.y(), widget.width(), widget.height()).toImage();
}

QImage snapshot(QWidget& widget, const QString& name, OnScreen check)
{
    QImage image = widget.grab().toImage();
    keep(image, name);
    const QWindow* window = widget.window()->windowHandle();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !widget.isVisible() || !window ||
        !window->isExposed())
        return image;
    // The window repaints through the event loop; what it shows then is what a person sees.
    settle(150);
    const QImage screen = screenOf(widget);
    keep(screen, name + QStringLiteral("-screen"));
    if (check != OnScreen::same)
        return image;
    constexpr int grid = 16;
    int compared = 0;
    QStringList differing;
    for (int row = 0; row < grid; ++row)
        for (int column = 0; column < grid; ++column) {
            const qreal x = (column + 0.5) * widget.width() / grid;
            const qreal y = (row + 0.5) * widget.height() / grid;
            const QColor drawn = at(image, x, y);
            if (drawn.alpha() < 255)
                continue; // translucent: the screen shows it over whatever lies behind
            ++compared;
            const QColor shown = screen.pixelColor(static_cast<int>(x), static_cast<int>(y));
            if (!near(drawn, QColor(shown.rgb()), 24))
                differing << QStringLiteral("(%1, %2) drawn %3 shown %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(drawn.name(), QColor(shown.rgb()).name());
        }
    // A few points on the edge of a moving glow or an anti-aliased line may differ by a shade more.
    if (differing.size() > std::max(2, compared / 50))
        ADD_FAILURE() << name.toStdString() << ": the screen differs from the drawing at " << differing.size() << " of "
                      << compared << " points: " << differing.mid(0, 4).join(QStringLiteral("; ")).toStdString();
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
