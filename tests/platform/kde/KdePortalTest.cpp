// The GlobalShortcuts portal of a real KDE Plasma session (KWin headless, xdg-desktop-portal with its KDE
// backend): the trigger is bound with the preferred shortcut, and the shortcut used (pressed through KWin's input,
// or invoked by KDE's global-shortcut service) reaches the trigger as the portal's Activated.
#include "EventLoopWait.h"
#include "fake-input-client-protocol.h"
#include "wayland/PortalGlobalShortcuts.h"
#include "wayland/WaylandConnection.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

using namespace morphlane;
using namespace morphlane::wayland;

namespace {

// The portal is asked, the session made and the trigger bound; KDE's global-shortcut service then holds it.
void bindTrigger(PortalGlobalShortcuts& portal)
{
    portal.probe();
    ASSERT_TRUE(test::waitUntil([&] { return portal.state() != PortalGlobalShortcuts::State::probing; }, 60000));
    ASSERT_EQ(portal.state(), PortalGlobalShortcuts::State::available) << "KDE's portal offers no GlobalShortcuts";
    portal.bind(QStringLiteral("CTRL+ALT+k"));
    ASSERT_TRUE(test::waitUntil([&] { return portal.state() == PortalGlobalShortcuts::State::bound; }, 60000))
        << int(portal.state());
    EXPECT_TRUE(portal.sessionHandle().endsWith(QLatin1String("/morphlane")));
}

TEST(KdePortal, BindsTheTriggerWithThePreferredShortcut)
{
    PortalGlobalShortcuts portal;
    bindTrigger(portal);
    // KDE names the shortcut's component after the session.
    QDBusMessage names = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/morphlane"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("shortcutNames"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(names, QDBus::Block, 20000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toStringList(), QStringList{PortalGlobalShortcuts::shortcutId()});
}

/// Presses and releases Ctrl+Alt+K through KWin's input emulation: KWin handles the keys as typed on the seat's
/// keyboard, its global shortcuts included (this program's desktop entry, written by run-under-kwin.sh, grants it).
bool pressShortcutThroughKWin()
{
    static const auto connection = wayland::WaylandConnection::open();
    if (!connection || !connection->fakeInput())
        return false;
    org_kde_kwin_fake_input* input = connection->fakeInput();
    org_kde_kwin_fake_input_authenticate(input, "morphlane tests", "press the bound shortcut");
    for (std::uint32_t key : {KEY_LEFTCTRL, KEY_LEFTALT, KEY_K})
        org_kde_kwin_fake_input_keyboard_key(input, key, 1);
    for (std::uint32_t key : {KEY_K, KEY_LEFTALT, KEY_LEFTCTRL})
        org_kde_kwin_fake_input_keyboard_key(input, key, 0);
    return connection->roundtrip();
}

/// KDE's global-shortcut service invoking the bound action, as it does for a key press.
bool invokeThroughKdesService()
{
    QDBusMessage invoke = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/morphlane"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    invoke.setArguments({PortalGlobalShortcuts::shortcutId()});
    return QDBusConnection::sessionBus().call(invoke, QDBus::Block, 20000).type() != QDBusMessage::ErrorMessage;
}

// The shortcut used reaches KWin's global shortcuts, the portal broadcasts Activated, and the trigger fires exactly
// once per use.
TEST(KdePortal, TheBoundTriggerFiresWhenItsShortcutIsUsed)
{
    PortalGlobalShortcuts portal;
    int activations = 0;
    QObject::connect(&portal, &PortalGlobalShortcuts::activated, [&] { ++activations; });
    bindTrigger(portal);

    struct Use {
        const char* name;
        bool (*use)();
    };
    for (const Use& use : {Use{"Ctrl+Alt+K pressed through KWin's input", pressShortcutThroughKWin},
                           Use{"KDE's service invoking the action", invokeThroughKdesService}}) {
        SCOPED_TRACE(use.name);
        const int before = activations;
        ASSERT_TRUE(use.use());
        EXPECT_TRUE(test::waitUntil([&] { return activations == before + 1; }, 20000));
        test::settle(300);
        EXPECT_EQ(activations, before + 1);
    }
}

} // namespace
