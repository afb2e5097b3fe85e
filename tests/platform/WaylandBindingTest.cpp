// How Wayland desktops bind the trigger: the notations of each mechanism, GNOME's keyboard settings as GNOME's
// own tool reads them, and which mechanism a desktop gets.
#include "EventLoopWait.h"
#include "TestSupport.h"
#include "platform/Keyboard.h"
#include "wayland/GnomeKeybinding.h"
#include "wayland/ShortcutNotation.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandTriggerBinding.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>

using namespace morphlane;
using namespace morphlane::wayland;
using namespace morphlane::Keyboard;

namespace {

constexpr std::uint16_t kKey = 40;
constexpr std::uint16_t f5Key = 96;

TriggerShortcut tap(std::uint64_t modifiers)
{
    return {modifiers, std::nullopt};
}

TriggerShortcut keyed(std::uint64_t modifiers, std::uint16_t key)
{
    return {modifiers, key};
}

} // namespace

TEST(ShortcutNotation, EachMechanismWritesTheShortcutItsOwnWay)
{
    struct Case {
        TriggerShortcut shortcut;
        const char* portal;
        const char* gnome;
        const char* sway;
    };
    const Case cases[] = {
        {keyed(shiftFlag | commandFlag, spaceKeyCode), "SHIFT+CTRL+space", "<Shift><Control>space",
         "bindsym Shift+Control+space exec morphlane --trigger"},
        {keyed(optionFlag | commandFlag, kKey), "ALT+CTRL+k", "<Alt><Control>k",
         "bindsym Mod1+Control+k exec morphlane --trigger"},
        {keyed(controlFlag | optionFlag, f5Key), "LOGO+ALT+F5", "<Super><Alt>F5",
         "bindsym Mod4+Mod1+F5 exec morphlane --trigger"},
        // A tap of modifiers alone: only a release binding can express it.
        {tap(shiftFlag | commandFlag), "", "", "bindsym --release Shift+Control_L exec morphlane --trigger"},
        {tap(optionFlag | commandFlag), "", "", "bindsym --release Mod1+Control_L exec morphlane --trigger"},
        {tap(controlFlag | optionFlag), "", "", "bindsym --release Mod4+Alt_L exec morphlane --trigger"},
        {tap(controlFlag | shiftFlag), "", "", "bindsym --release Shift+Super_L exec morphlane --trigger"},
        {tap(0), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sway);
        EXPECT_EQ(ShortcutNotation::portalTrigger(c.shortcut), QString::fromLatin1(c.portal));
        EXPECT_EQ(ShortcutNotation::gnomeAccelerator(c.shortcut), QString::fromLatin1(c.gnome));
        EXPECT_EQ(ShortcutNotation::swayBinding(c.shortcut, QStringLiteral("morphlane --trigger")),
                  QString::fromLatin1(c.sway));
    }
}

TEST(ShortcutNotation, GnomeAcceleratorsReadInTheUsersWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<Shift><Control>space", "Shift+Ctrl+Space"},
        {"<Primary><Alt>k", "Alt+Ctrl+K"},
        {"<Super><Mod1>F5", "Super+Alt+F5"},
        {"<Control>Return", "Ctrl+Return"},
        {"", ""},
        {"<Control", ""},
        {"<Control>", ""},
    };
    for (const auto& [accelerator, text] : cases)
        EXPECT_EQ(ShortcutNotation::textOfGnomeAccelerator(QString::fromLatin1(accelerator)), QString::fromUtf8(text))
            << accelerator;
}

TEST(WaylandDesktop, TheSessionsDesktopFromItsEnvironment)
{
    struct Case {
        const char* currentDesktop;
        const char* swaySocket;
        WaylandDesktop desktop;
    };
    const Case cases[] = {
        {"GNOME", "", WaylandDesktop::gnome},      {"ubuntu:GNOME", "", WaylandDesktop::gnome},
        {"KDE", "", WaylandDesktop::kde},          {"sway", "", WaylandDesktop::wlroots},
        {"Hyprland", "", WaylandDesktop::wlroots}, {"", "/run/user/1000/sway-ipc.sock", WaylandDesktop::wlroots},
        {"XFCE", "", WaylandDesktop::other},       {"", "", WaylandDesktop::other},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        if (*c.currentDesktop)
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(c.currentDesktop));
        if (*c.swaySocket)
            environment.insert(QStringLiteral("SWAYSOCK"), QString::fromLatin1(c.swaySocket));
        EXPECT_EQ(waylandDesktopOf(environment), c.desktop) << c.currentDesktop << " " << c.swaySocket;
    }
}

TEST(WaylandTriggerBinding, WlrootsCompositorsGetTheConfigurationLineAndKeepTheTap)
{
    WaylandTriggerBinding binding(WaylandDesktop::wlroots, QStringLiteral("morphlane --trigger"));
    EXPECT_EQ(binding.mechanism(), TriggerBinding::Mechanism::compositorConfig);
    EXPECT_TRUE(binding.modifierTapWorks());
    EXPECT_EQ(binding.configLine(tap(shiftFlag | commandFlag)),
              QStringLiteral("bindsym --release Shift+Control_L exec morphlane --trigger"));
    EXPECT_TRUE(binding.boundShortcut().isEmpty());
}

TEST(WaylandTriggerBinding, WithoutAPortalKdeHasNoMechanismAndNeedsAKey)
{
    // A private bus that starts no service: no portal answers there, even where one is installed.
    test::TempDir dir;
    const QString address = QStringLiteral("unix:path=") + QString::fromStdString((dir.path() / "bus").string());
    test::writeFile(
        dir.path() / "bus.conf",
        "<busconfig><type>session</type><listen>" + address.toStdString() +
            "</listen><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
            "<allow own=\"*\"/>"
            "</policy></busconfig>");
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
               QStringLiteral("--config-file=") + QString::fromStdString((dir.path() / "bus.conf").string())});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    {
        const QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("no-portal"));
        ASSERT_TRUE(connection.isConnected());
        WaylandTriggerBinding binding(WaylandDesktop::kde, QStringLiteral("morphlane --trigger"), connection);
        EXPECT_EQ(binding.mechanism(), TriggerBinding::Mechanism::portal);
        EXPECT_TRUE(test::waitUntil([&] { return binding.mechanism() == TriggerBinding::Mechanism::none; }, 10000));
        EXPECT_FALSE(binding.modifierTapWorks());
        EXPECT_TRUE(binding.configLine(tap(shiftFlag | commandFlag)).isEmpty());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("no-portal"));
    bus.terminate();
    bus.waitForFinished();
}

// GNOME's custom shortcuts in a settings file of the test's own (the key-file backend), read back with GNOME's
// `gsettings` tool as GNOME reads them.
class GnomeSettings : public testing::Test {
protected:
    void SetUp() override
    {
        if (!GnomeKeybinding::available())
            GTEST_SKIP() << "GNOME's media-keys schema is not installed";
        m_config = std::make_unique<test::TempDir>();
        ::setenv("XDG_CONFIG_HOME", m_config->path().c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    }

    static QString gsettings(const QStringList& arguments)
    {
        g_settings_sync();
        QProcess tool;
        tool.start(QStringLiteral("gsettings"), arguments);
        EXPECT_TRUE(tool.waitForFinished(20000));
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    static QString list()
    {
        return gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                          QStringLiteral("custom-keybindings")});
    }
    static QString entry(const QString& path, const char* key)
    {
        return gsettings({QStringLiteral("get"),
                          QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + path,
                          QString::fromLatin1(key)});
    }
    static void setEntry(const QString& path, const char* key, const QString& value)
    {
        gsettings({QStringLiteral("set"),
                   QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + path,
                   QString::fromLatin1(key), value});
    }

    std::unique_ptr<test::TempDir> m_config;
};

TEST_F(GnomeSettings, OurShortcutIsAddedBesideTheUsersOwnAndRewrittenInPlace)
{
    const QString folder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
    // The user has two shortcuts of their own already.
    setEntry(folder + "custom0/", "name", QStringLiteral("Terminal"));
    setEntry(folder + "custom0/", "command", QStringLiteral("gnome-terminal"));
    setEntry(folder + "custom0/", "binding", QStringLiteral("<Super>t"));
    setEntry(folder + "custom1/", "name", QStringLiteral("Morphlane"));
    setEntry(folder + "custom1/", "command", QStringLiteral("morphlane --settings"));
    gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
               QStringLiteral("custom-keybindings"), QStringLiteral("['%1custom0/', '%1custom1/']").arg(folder)});
    EXPECT_TRUE(GnomeKeybinding::boundAccelerator().isEmpty());

    ASSERT_TRUE(GnomeKeybinding::write(keyed(shiftFlag | commandFlag, spaceKeyCode),
                                       QStringLiteral("/opt/morphlane/bin/morphlane --trigger")));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1custom1/', '%1custom2/']").arg(folder));
    EXPECT_EQ(entry(folder + "custom2/", "name"), QStringLiteral("'Morphlane'"));
    EXPECT_EQ(entry(folder + "custom2/", "command"), QStringLiteral("'/opt/morphlane/bin/morphlane --trigger'"));
    EXPECT_EQ(entry(folder + "custom2/", "binding"), QStringLiteral("'<Shift><Control>space'"));
    EXPECT_EQ(GnomeKeybinding::boundAccelerator(), QStringLiteral("<Shift><Control>space"));

    // Writing again changes our entry only.
    ASSERT_TRUE(GnomeKeybinding::write(keyed(optionFlag | commandFlag, kKey), QStringLiteral("morphlane --trigger")));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1custom1/', '%1custom2/']").arg(folder));
    EXPECT_EQ(entry(folder + "custom2/", "binding"), QStringLiteral("'<Alt><Control>k'"));
    EXPECT_EQ(entry(folder + "custom0/", "binding"), QStringLiteral("'<Super>t'"));
    EXPECT_EQ(entry(folder + "custom1/", "command"), QStringLiteral("'morphlane --settings'"));
}

TEST_F(GnomeSettings, ATapOfModifiersAloneIsNotWrittenAndTheBindingSaysWhatIsBound)
{
    EXPECT_FALSE(GnomeKeybinding::write(tap(shiftFlag | commandFlag), QStringLiteral("morphlane --trigger")));
    EXPECT_EQ(list(), QStringLiteral("@as []"));

    // GNOME without the portal: its keyboard settings, written on request.
    WaylandTriggerBinding binding(WaylandDesktop::gnome, QStringLiteral("morphlane --trigger"),
                                  QDBusConnection(QStringLiteral("not connected")));
    EXPECT_TRUE(
        test::waitUntil([&] { return binding.mechanism() == TriggerBinding::Mechanism::desktopKeybinding; }, 10000));
    EXPECT_FALSE(binding.modifierTapWorks());
    EXPECT_TRUE(binding.boundShortcut().isEmpty());
    int changes = 0;
    QObject::connect(&binding, &TriggerBinding::changed, [&] { ++changes; });
    binding.bind(keyed(controlFlag | optionFlag, f5Key));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(binding.boundShortcut(), QStringLiteral("Super+Alt+F5"));
}
