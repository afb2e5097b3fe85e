#include "quick/PrivacyPanes.h"

#include "platform/FileManager.h"
#include "platform/Platform.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace morphlane::PrivacyPanes {
namespace {

enum class Pane { accessibility, automation };

// The settings app of the running desktop and its arguments for `pane`; empty on desktops without one.
QStringList settingsCommand(Pane pane)
{
    const QString desktop = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    const bool accessibility = pane == Pane::accessibility;
    if (desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return {QStringLiteral("gnome-control-center"),
                accessibility ? QStringLiteral("universal-access") : QStringLiteral("privacy")};
    if (desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive)) {
        if (accessibility)
            return {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")};
        return {QStringLiteral("systemsettings")};
    }
    return {};
}

void open(Pane pane)
{
    QStringList command = settingsCommand(pane);
    if (command.isEmpty() || QStandardPaths::findExecutable(command.front()).isEmpty())
        return;
    const QString program = command.takeFirst();
    // Best effort: the button does nothing more when the app does not start.
    QProcess::startDetached(program, command);
}

} // namespace

void requestKeyboardAccess()
{
    open(Pane::accessibility);
}

void openAutomation()
{
    open(Pane::automation);
}

bool desktopAsksForSelectionAccess()
{
    return Platform::instance().fileManager().canAskForAccess();
}

void askForSelectionAccess()
{
    Platform::instance().fileManager().askForAccess();
}

} // namespace morphlane::PrivacyPanes
