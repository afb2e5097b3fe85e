#pragma once

#include "x11/EventLoopWait.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>

#include <ostream>

class QWidget;

namespace morphlane::test {

/// How a snapshot is held against what the X server shows.
enum class OnScreen {
    /// The screen must show what was drawn: at a grid of points where the drawing is opaque, the screen's pixels
    /// (with a compositor, what the compositor made) match it.
    same,
    /// Something in the widget moves by itself: the screen's picture is kept, not compared.
    keepOnly,
};

/// Draws `widget` as it is now and keeps the picture as `<name>.png` in the build's gallery folder. On an X server,
/// once the event loop had time to repaint, the screen where the widget lies is read and kept as
/// `<name>-screen.png` and, with `OnScreen::same`, compared with the drawing (a failure names the first points that
/// differ): drawing offscreen goes around the window's own repaint path, the screen does not.
QImage snapshot(QWidget& widget, const QString& name, OnScreen check = OnScreen::same);
/// The screen where `widget` lies now (logical pixels of the widget), read from the X server.
QImage screenOf(const QWidget& widget);
/// Keeps `image` as `<name>.png` in the gallery folder.
void keep(const QImage& image, const QString& name);

/// The colour at a logical pixel of a snapshot (device pixels are found through its device pixel ratio).
QColor at(const QImage& image, qreal x, qreal y);
/// Whether the colours' channels (and opacity) lie within `tolerance` of each other.
bool near(const QColor& a, const QColor& b, int tolerance = 12);

/// A compositing manager (xcompmgr) for the length of a test.
class Compositor final {
public:
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    /// Waits until it owns the screen's compositing selection; false when it did not start.
    bool running();

private:
    QProcess m_process;
};

} // namespace morphlane::test

QT_BEGIN_NAMESPACE
inline std::ostream& operator<<(std::ostream& out, const QColor& color)
{
    return out << "rgba(" << color.red() << ", " << color.green() << ", " << color.blue() << ", " << color.alpha()
               << ")";
}
QT_END_NAMESPACE
