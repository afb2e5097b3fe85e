#include "platform/Platform.h"

#include "desktop/CanberraSounds.h"
#include "desktop/DesktopPreviewer.h"
#include "desktop/FileManagerDBus.h"
#include "desktop/FreedesktopTrash.h"
#include "platform/AccessTrust.h"
#include "platform/ActiveApplication.h"
#include "platform/FileManager.h"
#include "platform/GlobalInput.h"
#include "platform/Haptics.h"
#include "platform/PointerPresses.h"
#include "platform/Session.h"
#include "platform/WindowSystem.h"
#include "wayland/CopyShortcutFileManager.h"
#include "wayland/LayerShellPanel.h"
#include "wayland/SwayIpc.h"
#include "wayland/WaylandConnection.h"
#include "x11/X11ActiveApplication.h"
#include "x11/X11Connection.h"
#include "x11/X11FileManager.h"
#include "x11/X11GlobalInput.h"
#include "x11/X11WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

namespace morphlane {

namespace {

/// No haptic device exists on Linux desktops.
class NoHaptics final : public Haptics {
public:
    void perform(HapticPattern) override {}
};

/// Without X11 (a Wayland session, a headless run) global keys cannot be watched.
class NoGlobalInput final : public GlobalInput {
public:
    bool startMonitor(std::function<void(const InputEvent&)>) override { return false; }
    void stopMonitor() override {}
    bool registerHotKey(std::uint64_t, std::uint16_t, std::function<void()>) override { return false; }
    void unregisterHotKey() override {}
    bool hotKeyRegistered() const override { return false; }
};

/// Without X11 clicks in other applications are not seen.
class NoPointerPresses final : public PointerPresses {
public:
    bool watch(std::function<void()>) override { return false; }
    void stop() override {}
};

/// Without X11 (or a compositor that tells) the frontmost application cannot be known: never a file manager.
class NoActiveApplication final : public ActiveApplication {
public:
    bool isFileManagerFrontmost() override { return false; }
    bool knowsFrontmost() const override { return false; }
    void addActivationObserver(std::function<void()>) override {}
};

/// Without X11 the selection cannot be read; showing items over D-Bus still works.
class DBusOnlyFileManager final : public FileManager {
public:
    Selection fetchSelection() override { return Selection{false, {}}; }
    bool showItems(const std::vector<std::filesystem::path>& items) override { return showItemsInFileManager(items); }
};

class FixedTrust final : public AccessTrust {
public:
    explicit FixedTrust(bool trusted)
        : m_trusted(trusted)
    {
    }
    bool isTrusted() override { return m_trusted; }

private:
    bool m_trusted;
};

/// Without X11 the compositor cannot be asked for: Wayland always composites, other platforms (offscreen) are
/// taken to have no compositor. Masks go through Qt.
class QtWindowSystem final : public WindowSystem {
public:
    bool hasCompositor() override { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
    void setBlurBehind(QWindow*, bool) override {}
    void setShapeMask(QWindow* window, const QRegion& region) override
    {
        if (window)
            window->setMask(region);
    }
};

Platform* platformInstance = nullptr;

void destroyPlatform()
{
    delete platformInstance;
    platformInstance = nullptr;
}

} // namespace

struct Platform::X11State {
    std::unique_ptr<x11::X11Connection> connection;
};

struct Platform::WaylandState {
    /// Our own connection to the compositor, for the protocols Qt does not speak; null when unreachable.
    std::unique_ptr<wayland::WaylandConnection> connection;
};

Platform& Platform::instance()
{
    if (!platformInstance) {
        platformInstance = new Platform();
        // The X11 connection's socket notifier must go before the application object does.
        qAddPostRoutine(destroyPlatform);
    }
    return *platformInstance;
}

Platform::Platform()
    : m_trash(std::make_unique<FreedesktopTrash>())
    , m_previewer(std::make_unique<DesktopPreviewer>())
    , m_sounds(std::make_unique<CanberraSounds>())
    , m_haptics(std::make_unique<NoHaptics>())
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        setUpWayland();
        return;
    }
    // An X11 connection inside a Wayland session (XWayland) sees only the other X11 clients: global input and
    // synthetic keys there would only pretend to work.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !Session::isWayland()) {
        if (auto connection = x11::X11Connection::open()) {
            m_x11 = true;
            m_x11State = std::make_unique<X11State>();
            auto input = std::make_unique<x11::X11GlobalInput>(*connection);
            auto active = std::make_unique<x11::X11ActiveApplication>(*connection);
            auto fileManager = std::make_unique<x11::X11FileManager>(*connection, *active);
            m_canReadSelection = fileManager->hasXTest();
            m_accessTrust = std::make_unique<FixedTrust>(input->hasXInput2() && fileManager->hasXTest());
            m_pointerPresses = input.get();
            m_globalInput = std::move(input);
            m_activeApplication = std::move(active);
            m_fileManager = std::move(fileManager);
            m_windowSystem = std::make_unique<x11::X11WindowSystem>(*connection);
            m_x11State->connection = std::move(connection);
            return;
        }
    }
    setUpFallbacks();
}

void Platform::setUpFallbacks()
{
    if (!m_globalInput)
        m_globalInput = std::make_unique<NoGlobalInput>();
    if (!m_pointerPresses) {
        m_noPointerPresses = std::make_unique<NoPointerPresses>();
        m_pointerPresses = m_noPointerPresses.get();
    }
    if (!m_activeApplication)
        m_activeApplication = std::make_unique<NoActiveApplication>();
    if (!m_fileManager)
        m_fileManager = std::make_unique<DBusOnlyFileManager>();
    if (!m_accessTrust)
        m_accessTrust = std::make_unique<FixedTrust>(false);
    if (!m_windowSystem)
        m_windowSystem = std::make_unique<QtWindowSystem>();
}

// Wayland: no global input for clients; the trigger is the desktop's own key binding ("morphlane --trigger").
// Each facility below is the compositor's own mechanism where it offers one; what stays unset gets the
// fallback.
void Platform::setUpWayland()
{
    m_wayland = true;
    m_waylandState = std::make_unique<WaylandState>();
    m_waylandState->connection = wayland::WaylandConnection::open();
    wayland::WaylandConnection* connection = m_waylandState->connection.get();

    // Which window is in front: sway's IPC.
    if (const QString sway = wayland::SwayActiveApplication::socketFromEnvironment(); !sway.isEmpty())
        m_activeApplication = std::make_unique<wayland::SwayActiveApplication>(sway);

    // The selection: Ctrl+C through the virtual keyboard, the clipboard through data control (wlroots).
    if (connection && m_activeApplication) {
        auto fileManager = std::make_unique<wayland::CopyShortcutFileManager>(*connection, *m_activeApplication);
        if (fileManager->isUsable()) {
            m_canReadSelection = true;
            m_fileManager = std::move(fileManager);
        }
    }
    m_accessTrust = std::make_unique<FixedTrust>(m_canReadSelection);

    // The panel: a layer-shell overlay where offered (wlroots, KWin); elsewhere (GNOME) a window of its own.
    if (connection) {
        if (auto panel = std::make_unique<wayland::LayerShellPanel>(*connection); panel->isUsable())
            m_panelSurface = std::move(panel);
    }
    setUpFallbacks();
}

Platform::~Platform()
{
    // The facilities use the connection: they go first.
    m_panelSurface.reset();
    m_windowSystem.reset();
    m_fileManager.reset();
    m_activeApplication.reset();
    m_pointerPresses = nullptr;
    m_globalInput.reset();
    m_x11State.reset();
    m_waylandState.reset();
}

} // namespace morphlane
