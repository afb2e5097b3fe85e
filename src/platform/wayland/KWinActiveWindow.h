#pragma once

#include "platform/ActiveApplication.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace morphlane::wayland {

/// The window in front under KWin, which tells no client through Wayland: a small KWin script, loaded over
/// D-Bus (`org.kde.KWin` `/Scripting`), calls back into this object on the session bus at every activation with
/// the window's resource class, resource name and desktop file name. Calls are taken only from KWin's own bus
/// name. Until KWin reported a window, none counts as a file manager. Nothing here waits for the bus.
/// GUI thread only.
class KWinActiveWindow final : public QObject, public ActiveApplication, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.morphlane.Morphlane.ActiveWindow")

public:
    /// Where the script calls us.
    static QString objectPath();
    /// The script's text, calling `service` (our unique bus name) back. Pure.
    static QString scriptText(const QString& service);

    explicit KWinActiveWindow(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~KWinActiveWindow() override;

    /// Whether KWin has reported the window in front since the script started.
    bool hasReport() const { return m_reported; }

    bool isFileManagerFrontmost() override;
    void addActivationObserver(std::function<void()> changed) override;

public Q_SLOTS:
    /// Called by the script: a window became active (all empty: none is). `ownPid` is the window's process,
    /// `managed` "1" for a normal window or a dialog (panels, notifications and overlays are not).
    Q_SCRIPTABLE Q_NOREPLY void WindowActivated(const QString& resourceClass, const QString& resourceName,
                                                const QString& desktopFileName, const QString& pid,
                                                const QString& managed);

private:
    void loadScript();
    void startScript(const QString& kwinName);

    QDBusConnection m_bus;
    std::unique_ptr<QTemporaryFile> m_script;
    QString m_kwinName;
    int m_loadAttempts = 0;
    bool m_registered = false;
    bool m_reported = false;
    bool m_fileManager = false;
    std::vector<std::function<void()>> m_observers;
};

} // namespace morphlane::wayland
