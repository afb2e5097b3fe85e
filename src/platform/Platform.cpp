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
#include "platform/KeyboardLayout.h"
#include "platform/PointerPresses.h"
#include "platform/Session.h"
#include "platform/TriggerBinding.h"
#include "platform/WindowSystem.h"
#include "wayland/AccessibleFileManager.h"
#include "wayland/AtspiSelection.h"
#include "wayland/CopyShortcutFileManager.h"
#include "wayland/DataControlClipboard.h"
#include "wayland/FakeInputKeyboard.h"
#include "wayland/KWinActiveWindow.h"
#include "wayland/LayerShellPanel.h"
#include "wayland/PortalKeyboard.h"
#include "wayland/SwayIpc.h"
#include "wayland/VirtualKeyboard.h"
#include "wayland/WaylandConnection.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandTriggerBinding.h"
#include "x11/X11ActiveApplication.h"
#include "x11/X11Clipboard.h"
#include "x11/X11Connection.h"
#include "x11/X11FileManager.h"
#include "x11/X11GlobalInput.h"
#include "x11/X11KeyboardLayout.h"
#include "x11/X11WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRegion>
#include <QThread>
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

/// Without X11 the layout is not asked: keys are taken as Qt delivers them.
class NoKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t, std::uint32_t) override { return std::nullopt; }
};

/// The application watches the keys itself (X11): any shortcut, taps included; nothing to ask the desktop.
class ApplicationTriggerBinding final : public TriggerBinding {
public:
    Mechanism mechanism() const override { return Mechanism::application; }
    bool modifierTapWorks() const override { return true; }
    bool isReady() const override { return true; }
    QString boundShortcut() const override { return {}; }
    QString configLine(const TriggerShortcut&) const override { return {}; }
    void bind(const TriggerShortcut&) override {}
    void setShortcut(const TriggerShortcut&) override {}
};

/// Keyboard access in a Wayland session: the desktop's mechanism can fire the trigger now.
class BindingTrust final : public AccessTrust {
public:
    explicit BindingTrust(TriggerBinding& binding)
        : m_binding(binding)
    {
    }
    bool isTrusted() override { return m_binding.isReady(); }

private:
    TriggerBinding& m_binding;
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
    /// GNOME: XWayland, for its CLIPBOARD (Mutter bridges it to the Wayland clipboard); null when unreachable.
    std::unique_ptr<x11::X11Connection> xwayland;
    /// Lives as long as this state: work that arrives later checks it first.
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();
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
            auto windowSystem = std::make_unique<x11::X11WindowSystem>(*connection);
            auto fileManager = std::make_unique<x11::X11FileManager>(*connection, *active, *input, *windowSystem);
            m_canReadSelection = fileManager->hasXTest();
            m_accessTrust = std::make_unique<FixedTrust>(input->hasXInput2() && fileManager->hasXTest());
            m_pointerPresses = input.get();
            m_globalInput = std::move(input);
            m_activeApplication = std::move(active);
            m_fileManager = std::move(fileManager);
            m_windowSystem = std::move(windowSystem);
            m_keyboardLayout = std::make_unique<x11::X11KeyboardLayout>(*connection);
            m_x11State->connection = std::move(connection);
            m_triggerBinding = std::make_unique<ApplicationTriggerBinding>();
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
    if (!m_keyboardLayout)
        m_keyboardLayout = std::make_unique<NoKeyboardLayout>();
    if (!m_triggerBinding)
        m_triggerBinding = std::make_unique<ApplicationTriggerBinding>();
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

    // The trigger: the desktop's GlobalShortcuts portal, GNOME's keyboard settings or the compositor's line.
    const wayland::WaylandDesktop desktop = wayland::waylandDesktopOf(QProcessEnvironment::systemEnvironment());
    auto binding = std::make_unique<wayland::WaylandTriggerBinding>(desktop, wayland::triggerCommand());
    // Keyboard access: the trigger can fire through the desktop's mechanism.
    m_accessTrust = std::make_unique<BindingTrust>(*binding);
    m_triggerBinding = std::move(binding);

    // Which window is in front: sway's IPC; KWin through a script of ours; on GNOME, where nothing else tells
    // it, the accessibility tree.
    if (const QString sway = wayland::SwayActiveApplication::socketFromEnvironment(); !sway.isEmpty())
        m_activeApplication = std::make_unique<wayland::SwayActiveApplication>(sway);
    else if (desktop == wayland::WaylandDesktop::kde)
        m_activeApplication = std::make_unique<wayland::KWinActiveWindow>();
    else if (desktop == wayland::WaylandDesktop::gnome)
        m_activeApplication = std::make_unique<wayland::AtspiActiveWindow>();

    // The selection: the accessibility tree where it gives full paths, else Ctrl+C through the virtual keyboard
    // (wlroots) or KWin's fake input, with the clipboard through data control (wlroots, KWin).
    std::unique_ptr<FileManager> copying;
    if (connection && m_activeApplication && desktop != wayland::WaylandDesktop::gnome) {
        std::unique_ptr<wayland::ShortcutKeyboard> keyboard;
        if (connection->virtualKeyboardManager())
            keyboard = std::make_unique<wayland::VirtualKeyboard>(*connection);
        else
            keyboard = std::make_unique<wayland::FakeInputKeyboard>(*connection);
        auto fileManager = std::make_unique<wayland::CopyShortcutFileManager>(
            *m_activeApplication, std::move(keyboard), std::make_unique<wayland::DataControlClipboard>(*connection));
        if (fileManager->isUsable()) {
            m_canReadSelection = true;
            copying = std::move(fileManager);
        }
    }
    auto fileManager = std::make_unique<wayland::AccessibleFileManager>(std::move(copying));
    if (desktop == wayland::WaylandDesktop::gnome && m_activeApplication)
        setUpGnomeCopying(*fileManager);
    m_fileManager = std::move(fileManager);
    // The accessibility bus answers later; until then only the copy shortcut counts.
    wayland::AccessibleFileManager::probeAccessibilityBus([this](bool reachable) {
        if (reachable)
            m_canReadSelection = true;
    });

    // The panel: a layer-shell overlay where offered (wlroots, KWin); elsewhere (GNOME) a window of its own.
    if (connection) {
        if (auto panel = std::make_unique<wayland::LayerShellPanel>(*connection); panel->isUsable())
            m_panelSurface = std::move(panel);
    }
    setUpFallbacks();
}

// GNOME gives clients neither a virtual keyboard nor data control: the keys go through the RemoteDesktop portal
// (the desktop asks the user first), the clipboard through XWayland's CLIPBOARD, which Mutter bridges to the Wayland
// clipboard whichever window has the focus. XWayland may be started on demand by this very connection: it is
// reached on a thread of its own, and the copy path joins once it is there.
void Platform::setUpGnomeCopying(wayland::AccessibleFileManager& fileManager)
{
    QPointer<QObject> guard(m_waylandState->guard.get());
    QThread* thread = QThread::create([guard, this, target = &fileManager] {
        _XDisplay* display = x11::X11Connection::connectDisplay();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, this, target, display] {
                auto connection = x11::X11Connection::adopt(display);
                if (!guard || !connection)
                    return;
                auto keyboard = std::make_unique<wayland::PortalKeyboard>();
                // The guide's selection step: the portal offers a keyboard (it answers later).
                QObject::connect(keyboard.get(), &wayland::PortalKeyboard::stateChanged, guard.data(),
                                 [this, keys = keyboard.get()] {
                                     if (keys->state() != wayland::PortalKeyboard::State::probing &&
                                         keys->state() != wayland::PortalKeyboard::State::unavailable)
                                         m_canReadSelection = true;
                                 });
                auto copying = std::make_unique<wayland::CopyShortcutFileManager>(
                    *m_activeApplication, std::move(keyboard), std::make_unique<x11::X11Clipboard>(*connection));
                if (!copying->isUsable())
                    return;
                m_waylandState->xwayland = std::move(connection);
                target->setCopying(std::move(copying));
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

Platform::~Platform()
{
    m_triggerBinding.reset();
    // The facilities use the connection: they go first (the file manager before the window system it asks).
    m_keyboardLayout.reset();
    m_panelSurface.reset();
    m_fileManager.reset();
    m_windowSystem.reset();
    m_activeApplication.reset();
    m_pointerPresses = nullptr;
    m_globalInput.reset();
    m_x11State.reset();
    m_waylandState.reset();
}

} // namespace morphlane
