#include "wayland/WaylandDesktop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace morphlane::wayland {

WaylandDesktop waylandDesktopOf(const QProcessEnvironment& environment)
{
    const QStringList names =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (names.contains(QLatin1String("gnome")))
        return WaylandDesktop::gnome;
    if (names.contains(QLatin1String("kde")))
        return WaylandDesktop::kde;
    for (const char* name : {"sway", "hyprland", "river", "wayfire", "labwc", "wlroots"})
        if (names.contains(QLatin1String(name)))
            return WaylandDesktop::wlroots;
    if (!environment.value(QStringLiteral("SWAYSOCK")).isEmpty())
        return WaylandDesktop::wlroots;
    return WaylandDesktop::other;
}

QString triggerCommand()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("morphlane"));
    QString program;
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self)
        program = QStringLiteral("morphlane");
    else if (self.contains(QLatin1Char(' ')))
        program = QLatin1Char('"') + self + QLatin1Char('"');
    else
        program = self;
    return program + QStringLiteral(" --trigger");
}

} // namespace morphlane::wayland
