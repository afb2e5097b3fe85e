#include "app/Updates.h"
#include "HttpServer.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace morphlane;

TEST(UpdateFeed, Parsing)
{
    struct Case {
        const char* json;
        std::optional<QString> version;
    };
    const Case cases[] = {
        {R"({"version":"1.2.0","page":"https://example.org/download"})", "1.2.0"},
        {R"({"version":"2","page":"https://example.org/d?x=1","notes":"…"})", "2"},
        {R"({"version":"1.2.0","page":"file:///usr/bin/xterm"})", std::nullopt},
        {R"({"version":"1.2.0","page":"http://example.org/download"})", std::nullopt},
        {R"x({"version":"1.2.0","page":"javascript:alert(1)"})x", std::nullopt},
        {R"({"version":"new","page":"https://example.org/"})", std::nullopt},
        {R"({"version":12,"page":"https://example.org/"})", std::nullopt},
        {R"({"page":"https://example.org/"})", std::nullopt},
        {R"(["1.2.0"])", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto update = UpdateChecker::parseFeed(c.json);
        ASSERT_EQ(update.has_value(), c.version.has_value());
        if (update) {
            EXPECT_EQ(update->version, *c.version);
        }
    }
}

TEST(UpdateChecker, ComparesTheFeedWithTheRunningVersion)
{
    test::HttpServer server;
    struct Case {
        int status;
        QByteArray body;
        const char* current;
        const char* outcome;
    };
    const Case cases[] = {
        {200, R"({"version":"1.10.0","page":"https://example.org/get"})", "1.9.3", "update"},
        {200, R"({"version":"1.2","page":"https://example.org/get"})", "1.2.0", "up to date"},
        {200, R"({"version":"0.9","page":"https://example.org/get"})", "1.0.0", "up to date"},
        {200, "not json", "1.0.0", "failed"},
        {404, R"({"version":"9.0","page":"https://example.org/get"})", "1.0.0", "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        server.answer(c.status, c.body);
        UpdateChecker checker(server.url("/updates.json"), c.current);
        QSignalSpy update(&checker, &UpdateChecker::updateAvailable);
        QSignalSpy upToDate(&checker, &UpdateChecker::upToDate);
        QSignalSpy failed(&checker, &UpdateChecker::failed);
        checker.check();
        checker.check(); // one check at a time
        EXPECT_TRUE(checker.isChecking());
        QTRY_VERIFY_WITH_TIMEOUT(update.count() + upToDate.count() + failed.count() > 0, 10'000);
        const char* outcome = update.count() ? "update" : upToDate.count() ? "up to date" : "failed";
        EXPECT_STREQ(outcome, c.outcome);
        EXPECT_EQ(update.count() + upToDate.count() + failed.count(), 1);
        if (update.count()) {
            EXPECT_EQ(update.first().first().value<UpdateInfo>().page, QUrl("https://example.org/get"));
        }
    }
    EXPECT_EQ(server.requests().size(), 5);
    EXPECT_EQ(server.requests().first().method, "GET");
}

TEST(UpdateChecker, UnconfiguredOrUnreachableFeedsFail)
{
    for (const QUrl& feed : {QUrl("https://morphlane.invalid/updates.json"), test::unusedLocalUrl("/updates.json")}) {
        UpdateChecker checker(feed, "1.0.0");
        QSignalSpy failed(&checker, &UpdateChecker::failed);
        checker.check();
        EXPECT_TRUE(failed.wait(10'000)) << feed.toString().toStdString();
    }
}

TEST(Updates, AskedForItTellsTheOutcomeInADarkMessageBox)
{
    // The build's feed address lies in the reserved ".invalid" domain: the check the user asked for fails, and says
    // so in a box drawn like the application's windows, without holding up the event loop.
    Updates::shared().checkForUpdates();
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                    box = found;
            return box != nullptr;
        }(),
        30'000);
    EXPECT_EQ(box->text(), QStringLiteral("Couldn't check for updates."));
    EXPECT_LT(box->palette().color(QPalette::Window).lightness(), 60);
    EXPECT_GT(box->palette().color(QPalette::WindowText).lightness(), 200);
    box->close();
}
