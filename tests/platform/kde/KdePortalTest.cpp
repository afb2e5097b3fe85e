// The GlobalShortcuts portal of a real KDE Plasma session (KWin headless, xdg-desktop-portal with its KDE
// backend): the trigger is bound with the preferred shortcut, and KDE's own report that the shortcut was used
// (its global-shortcut service invoking it, as a key press does) reaches the trigger as the portal's Activated.
#include "EventLoopWait.h"
#include "wayland/PortalGlobalShortcuts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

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

// KDE's global-shortcut service invokes the bound action as a key press does; the portal then broadcasts Activated,
// which must reach the trigger exactly once.
TEST(KdePortal, TheBoundTriggerFiresWhenKdeReportsItsShortcut)
{
    PortalGlobalShortcuts portal;
    int activations = 0;
    QObject::connect(&portal, &PortalGlobalShortcuts::activated, [&] { ++activations; });
    bindTrigger(portal);

    // Invoking the shortcut is what a key press does there.
    QDBusMessage invoke = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/morphlane"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    invoke.setArguments({PortalGlobalShortcuts::shortcutId()});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(invoke, QDBus::Block, 20000);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return activations == 1; }, 20000));
    test::settle(300);
    EXPECT_EQ(activations, 1);
}

} // namespace
