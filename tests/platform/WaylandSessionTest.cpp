#include "platform/Session.h"
#include "wayland/SwayIpc.h"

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
