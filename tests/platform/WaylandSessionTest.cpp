#include "platform/ActiveApplication.h"
#include "platform/GlobalInput.h"
#include "platform/ModifierTap.h"
#include "platform/Session.h"
#include "wayland/OverlayCursor.h"
#include "wayland/SwayIpc.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstring>

using namespace morphlane;
using namespace morphlane::wayland;

TEST(WaylandSession, TheEnvironmentDecidesTheWindowSystem)
{
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        const char* chosen;
        bool wayland;
        const char* platform;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, nullptr},
        {"wayland-1", nullptr, nullptr, true, "wayland"},
        {nullptr, "wayland", nullptr, true, "wayland"},
        {"", "x11", nullptr, false, nullptr},
        {nullptr, "tty", nullptr, false, nullptr},
        // The user's own choice of platform stands; Platform then decides what works.
        {"wayland-1", "wayland", "xcb", true, nullptr},
        {"wayland-1", nullptr, "offscreen", true, nullptr},
        {"wayland-1", nullptr, "", true, "wayland"},
    };
    for (const Case& c : cases) {
        const auto what = testing::PrintToString(
            std::vector<std::string>{c.waylandDisplay ? c.waylandDisplay : "(unset)",
                                     c.sessionType ? c.sessionType : "(unset)", c.chosen ? c.chosen : "(unset)"});
        EXPECT_EQ(Session::isWayland(c.waylandDisplay, c.sessionType), c.wayland) << what;
        const char* platform = Session::qtPlatform(c.waylandDisplay, c.sessionType, c.chosen);
        if (c.platform)
            EXPECT_TRUE(platform && std::strcmp(platform, c.platform) == 0) << what;
        else
            EXPECT_EQ(platform, nullptr) << what;
    }
}

TEST(SwayIpc, MessagesAreTakenWholeOneAtATime)
{
    QByteArray buffer = SwayIpc::encode(SwayIpc::getTree, R"({"a":1})") + SwayIpc::encode(SwayIpc::windowEvent, "{}");
    const QByteArray second = buffer.mid(21);
    QByteArray partial = buffer.left(20);
    EXPECT_FALSE(SwayIpc::take(partial));
    EXPECT_EQ(partial.size(), 20);

    const auto first = SwayIpc::take(buffer);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, SwayIpc::getTree);
    EXPECT_EQ(first->payload, R"({"a":1})");
    const auto next = SwayIpc::take(buffer);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, SwayIpc::windowEvent);
    EXPECT_EQ(next->payload, "{}");
    EXPECT_TRUE(buffer.isEmpty());

    QByteArray garbage("not-ipc and more bytes");
    EXPECT_FALSE(SwayIpc::take(garbage));
    EXPECT_TRUE(garbage.isEmpty());
}

TEST(SwayIpc, TheFocusedWindowIsFoundAnywhereInTheTree)
{
    struct Case {
        const char* what;
        const char* tree;
        std::optional<QString> appId;
        QString windowClass;
    };
    const Case cases[] = {
        {"a tiled Wayland window",
         R"({"type":"root","nodes":[{"type":"output","nodes":[{"type":"workspace","nodes":[
            {"type":"con","focused":false,"app_id":"foot"},
            {"type":"con","focused":true,"app_id":"thunar"}]}]}]})",
         QStringLiteral("thunar"),
         {}},
        {"a floating X11 window",
         R"({"type":"root","nodes":[{"type":"output","nodes":[{"type":"workspace","nodes":[],"floating_nodes":[
            {"type":"floating_con","focused":true,"app_id":null,
             "window_properties":{"class":"Nemo","instance":"nemo"}}]}]}]})",
         QString(), QStringLiteral("Nemo")},
        {"an empty workspace has the focus",
         R"({"type":"root","nodes":[{"type":"output","nodes":[{"type":"workspace","focused":true,"nodes":[]}]}]})",
         std::nullopt,
         {}},
        {"nothing focused", R"({"type":"root","nodes":[]})", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto focused = SwayIpc::focusedWindow(QJsonDocument::fromJson(c.tree).object());
        ASSERT_EQ(focused.has_value(), c.appId.has_value()) << c.what;
        if (!focused)
            continue;
        EXPECT_EQ(focused->appId, *c.appId) << c.what;
        EXPECT_EQ(focused->windowClass, c.windowClass) << c.what;
    }
}

namespace {

// The desktop as the trigger sees it in a Wayland session: no global input, and a compositor that may or may
// not tell which window is in front.
class NoInput final : public GlobalInput {
public:
    bool startMonitor(std::function<void(const InputEvent&)>) override { return false; }
    void stopMonitor() override {}
    bool registerHotKey(std::uint64_t, std::uint16_t, std::function<void()>) override { return false; }
    void unregisterHotKey() override {}
    bool hotKeyRegistered() const override { return false; }
};

class Front final : public ActiveApplication {
public:
    Front(bool knows, bool fileManager)
        : m_knows(knows)
        , m_fileManager(fileManager)
    {
    }
    bool isFileManagerFrontmost() override { return m_fileManager; }
    bool knowsFrontmost() const override { return m_knows; }
    void addActivationObserver(std::function<void()>) override {}

private:
    bool m_knows;
    bool m_fileManager;
};

} // namespace

TEST(WaylandSession, TheDesktopsBindingFiresAsATapDoes)
{
    struct Case {
        const char* what;
        bool knows;
        bool fileManager;
        bool paused;
        bool fires;
    };
    const Case cases[] = {
        {"a file manager in front", true, true, false, true},
        {"another window in front: nothing is read from it", true, false, false, false},
        {"the shortcut recorder records", true, true, true, false},
        // The selection step then says why nothing can be read, rather than the key doing nothing.
        {"a desktop that cannot tell what is in front", false, false, false, true},
    };
    for (const Case& c : cases) {
        NoInput input;
        Front front(c.knows, c.fileManager);
        int fired = 0;
        ModifierTap trigger([&fired] { ++fired; }, [] { return TriggerShortcut{0x60000, std::nullopt}; }, input, front);
        ModifierTap::setPaused(c.paused);
        trigger.requestFromDesktop();
        QCoreApplication::processEvents();
        ModifierTap::setPaused(false);
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.what;
    }
}

// The pointer's arrow over our overlay has the size the user set for the cursor theme; a value that is no size
// leaves the common 24 rather than an arrow of no pixels or a huge one.
TEST(WaylandSession, TheCursorSizeComesFromTheEnvironment)
{
    struct Case {
        const char* value;
        int size;
    };
    for (const Case& c : {Case{nullptr, 24}, Case{"", 24}, Case{"48", 48}, Case{"32", 32}, Case{"0", 24},
                          Case{"-16", 24}, Case{"48px", 24}, Case{"large", 24}, Case{"100000", 24}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EXPECT_EQ(OverlayCursor::sizeFrom(c.value), c.size);
    }
}
