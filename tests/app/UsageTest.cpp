#include "app/Usage.h"
#include "HttpServer.h"
#include "QtPrinters.h"
#include "TestSupport.h"
#include "app/AppInfo.h"
#include "app/Defaults.h"
#include "app/Preferences.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morphlane;
using Counts = std::map<QString, qint64>;

namespace {

double now()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

class UsageTest : public ::testing::Test {
protected:
    UsageTest()
        : defaults(QString::fromStdString((dir / "Morphlane.conf").string()))
        , preferences(defaults)
    {
    }

    std::unique_ptr<Usage> counter(const QUrl& endpoint, bool isDev = false)
    {
        return std::make_unique<Usage>(defaults, preferences, Usage::Config{endpoint, "1.2.3", isDev});
    }

    void storePending(const char* json) { defaults.set("usage.pending", QString::fromUtf8(json)); }

    // Waits until the counter's post has ended.
    static void waitForPost(Usage& usage)
    {
        QSignalSpy ended(&usage, &Usage::sendingChanged);
        if (usage.isSending()) {
            ASSERT_TRUE(ended.wait(10'000));
        }
        EXPECT_FALSE(usage.isSending());
    }

    test::TempDir dir;
    Defaults defaults;
    Preferences preferences;
    test::HttpServer server;
};

} // namespace

TEST_F(UsageTest, SharingOffStillCountsTheLifetimeButNothingPending)
{
    preferences.setShareUsage(false);
    auto usage = counter(server.url("/usage"));
    QSignalSpy lifetime(usage.get(), &Usage::lifetimeChanged);
    usage->record(UsageAction::image);
    usage->record(UsageAction::pdf);
    usage->record(std::nullopt);
    EXPECT_EQ(usage->lifetime(), 2);
    EXPECT_EQ(lifetime.count(), 2);
    EXPECT_FALSE(defaults.contains("usage.pending"));
    EXPECT_FALSE(usage->isSending());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UsageTest, DevelopmentBuildsQueueAndSendNothing)
{
    storePending(R"({"image":4})");
    auto usage = counter(server.url("/usage"), true);
    usage->record(UsageAction::video);
    usage->start();
    EXPECT_EQ(usage->lifetime(), 1);
    EXPECT_EQ(usage->pending(), (Counts{{"image", 4}}));
    EXPECT_FALSE(usage->isSending());
}

TEST_F(UsageTest, FirstRecordPostsAtOnceThenWaitsThreeHours)
{
    auto usage = counter(server.url("/usage"));
    usage->record(UsageAction::image);
    ASSERT_TRUE(usage->isSending());
    waitForPost(*usage);

    ASSERT_EQ(server.requests().size(), 1);
    const test::HttpRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/usage");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_FALSE(request.body.contains(' ')) << request.body.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("v").toString(), "1.2.3");
    EXPECT_EQ(body.value("counts").toObject(), (QJsonObject{{"image", 1}}));
    const QString id = body.value("id").toString();
    EXPECT_EQ(id, usage->installID());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(body.size(), 3);

    EXPECT_TRUE(usage->pending().empty());
    EXPECT_NEAR(defaults.number("usage.lastSent").value_or(0), now(), 60);

    // Within three hours of an accepted post nothing more goes out.
    for (int i = 0; i < 5; ++i)
        usage->record(UsageAction::crop);
    usage->sendIfDue();
    EXPECT_FALSE(usage->isSending());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(usage->pending(), (Counts{{"crop", 5}}));
    EXPECT_EQ(usage->lifetime(), 6);
}

TEST_F(UsageTest, CountsRecordedWhileInFlightStayPending)
{
    storePending(R"({"image":3})");
    auto usage = counter(server.url("/usage"));
    server.hold();
    QSignalSpy received(&server, &test::HttpServer::requestReceived);
    usage->sendIfDue();
    ASSERT_TRUE(received.wait(10'000));
    usage->record(UsageAction::image);
    usage->record(UsageAction::image);
    EXPECT_EQ(usage->pending(), (Counts{{"image", 5}}));
    server.release();
    waitForPost(*usage);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().first().body).object().value("counts").toObject(),
              (QJsonObject{{"image", 3}}));
    EXPECT_EQ(usage->pending(), (Counts{{"image", 2}}));
}

TEST_F(UsageTest, AcceptedPostEmptiesWhatWasSent)
{
    storePending(R"({"pdf":1,"video":2})");
    server.answer(204);
    auto usage = counter(server.url("/usage"));
    usage->sendIfDue();
    waitForPost(*usage);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(defaults.text("usage.pending"), "{}");
    EXPECT_TRUE(defaults.contains("usage.lastSent"));
}

TEST_F(UsageTest, FailedPostsKeepEverything)
{
    struct Case {
        const char* name;
        QUrl endpoint;
        int status;
    };
    const Case cases[] = {
        {"server error", server.url("/usage"), 500},
        {"not found", server.url("/usage"), 404},
        {"no server", test::unusedLocalUrl("/usage"), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storePending(R"({"image":2})");
        server.answer(c.status);
        auto usage = counter(c.endpoint);
        usage->sendIfDue();
        EXPECT_TRUE(usage->isSending());
        waitForPost(*usage);
        EXPECT_EQ(usage->pending(), (Counts{{"image", 2}}));
        EXPECT_FALSE(defaults.contains("usage.lastSent"));
    }
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(UsageTest, APostWithoutAnswerEndsAtTheTimeOut)
{
    storePending(R"({"image":2})");
    server.hold();
    Usage usage(defaults, preferences, Usage::Config{server.url("/usage"), "1.2.3", false, 300});
    usage.sendIfDue();
    EXPECT_TRUE(usage.isSending());
    waitForPost(usage);
    EXPECT_EQ(usage.pending(), (Counts{{"image", 2}}));
    EXPECT_FALSE(defaults.contains("usage.lastSent"));
    server.release();
}

TEST_F(UsageTest, AClockSetBackHoldsPostsUntilItPassesTheLastOne)
{
    storePending(R"({"image":1})");
    defaults.set("usage.lastSent", QString::number(now() + 3600, 'f', 3));
    auto usage = counter(server.url("/usage"));
    usage->sendIfDue();
    EXPECT_FALSE(usage->isSending());

    // Three hours and a little after a past post: due again.
    defaults.set("usage.lastSent", QString::number(now() - 10801, 'f', 3));
    usage->sendIfDue();
    EXPECT_TRUE(usage->isSending());
    waitForPost(*usage);
    EXPECT_TRUE(usage->pending().empty());
}

TEST_F(UsageTest, TheInstallationIdentifierTravelsUnchanged)
{
    defaults.set("usage.installID", "0d9c3f0e-5d0a-4a8e-9c1b-1f2e3d4c5b6a");
    auto usage = counter(server.url("/usage"));
    for (int round = 0; round < 2; ++round) {
        storePending(R"({"merge":1})");
        defaults.remove("usage.lastSent");
        usage->sendIfDue();
        waitForPost(*usage);
    }
    ASSERT_EQ(server.requests().size(), 2);
    for (const test::HttpRequest& request : server.requests())
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object().value("id").toString(),
                  "0d9c3f0e-5d0a-4a8e-9c1b-1f2e3d4c5b6a");
}

TEST_F(UsageTest, UnreadableStoredCountsReadAsEmptyAndAreReplaced)
{
    preferences.setShareUsage(false);
    auto usage = counter(server.url("/usage"));
    for (const char* stored : {"not json", R"(["image"])", R"({"image":"3"})", R"({"image":1.5})"}) {
        SCOPED_TRACE(stored);
        storePending(stored);
        EXPECT_TRUE(usage->pending().empty());
    }
    defaults.set("usage.lifetime", "many");
    EXPECT_EQ(usage->lifetime(), 0);
    preferences.setShareUsage(true);
    defaults.set("usage.lastSent", QString::number(now(), 'f', 3));
    usage->record(UsageAction::rotate);
    EXPECT_EQ(usage->pending(), (Counts{{"rotate", 1}}));
    EXPECT_EQ(usage->lifetime(), 1);
}

TEST_F(UsageTest, CountsReachTheFileAtOnce)
{
    preferences.setShareUsage(true);
    server.answer(204);
    auto usage = counter(server.url("/usage"));
    usage->record(UsageAction::image);
    const std::string recorded = test::readFile(dir / "Morphlane.conf");
    EXPECT_NE(recorded.find("usage.lifetime=1"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(R"(usage.pending={\"image\":1})"), std::string::npos) << recorded;

    waitForPost(*usage);
    const std::string posted = test::readFile(dir / "Morphlane.conf");
    EXPECT_NE(posted.find("usage.pending={}"), std::string::npos) << posted;
    EXPECT_NE(posted.find("usage.lastSent="), std::string::npos) << posted;
}

TEST_F(UsageTest, AnUnconfiguredAddressIsNeverContacted)
{
    storePending(R"({"image":1})");
    auto usage = counter(QUrl("https://morphlane.invalid/usage"));
    usage->sendIfDue();
    EXPECT_FALSE(usage->isSending());
}

TEST(UsageAction, TextsAndKinds)
{
    const UsageAction all[] = {UsageAction::image,  UsageAction::pdf,    UsageAction::document, UsageAction::audio,
                               UsageAction::video,  UsageAction::shrink, UsageAction::crop,     UsageAction::resize,
                               UsageAction::rotate, UsageAction::mute,   UsageAction::merge};
    const char* texts[] = {"image", "pdf",    "document", "audio", "video", "shrink",
                           "crop",  "resize", "rotate",   "mute",  "merge"};
    for (size_t i = 0; i < std::size(all); ++i) {
        EXPECT_EQ(rawValue(all[i]), texts[i]);
        EXPECT_EQ(usageActionFromRaw(texts[i]), all[i]);
    }
    EXPECT_FALSE(usageActionFromRaw("unsupported"));
}

TEST(AppInfo, MayContactOnlyRealWebAddresses)
{
    EXPECT_TRUE(AppInfo::mayContact(QUrl("https://example.org/usage")));
    EXPECT_TRUE(AppInfo::mayContact(QUrl("http://127.0.0.1:8080/usage")));
    EXPECT_FALSE(AppInfo::mayContact(QUrl("https://morphlane.invalid/usage")));
    EXPECT_FALSE(AppInfo::mayContact(QUrl("https://usage.MORPHLANE.INVALID/usage")));
    EXPECT_FALSE(AppInfo::mayContact(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(AppInfo::mayContact(QUrl()));
    EXPECT_FALSE(AppInfo::version().isEmpty());
}
