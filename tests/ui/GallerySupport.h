#pragma once

#include "x11/EventLoopWait.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>

#include <ostream>

class QWidget;

namespace morphlane::test {

/// Draws `widget` as it is now and keeps the picture as `<name>.png` in the build's gallery folder.
QImage snapshot(QWidget& widget, const QString& name);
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
