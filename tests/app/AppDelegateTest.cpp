#include "app/AppDelegate.h"
#include "app/MenuBarExtra.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace morphlane;
using Files = AppRoutes::Files;

namespace {

/// Routes that write down what was asked of the windows, in order.
struct Recorder {
    std::vector<std::string> calls;

    AppRoutes routes()
    {
        const auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        const auto recordFiles = [this](std::string name) {
            return [this, name](const Files& files) {
                std::string call = name + ":";
                for (const auto& file : files)
                    call += " " + file.string();
                calls.push_back(call);
            };
        };
        return {
            .startQuickPanel = record("start"),
            .showFiles = recordFiles("show"),
            .shrinkFiles = recordFiles("shrink"),
            .reopen = record("reopen"),
            .trigger = record("trigger"),
            .openSettings = record("settings"),
            .openWelcome = record("welcome"),
            .openDropWindow = record("window"),
        };
    }
};

void drainEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(AppDelegate, WindowSwitchesOpenInTheirOwnOrder)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{"--window", "--settings"}, {"settings", "window"}},
        {{"--window", "--welcome", "--settings"}, {"settings", "welcome", "window"}},
        {{"--welcome", "--welcome"}, {"welcome"}},
        {{"/a.jpg", "--window"}, {"show: /a.jpg", "window"}},
        // The desktop's key binding asks for the shortcut's action after the windows.
        {{"--trigger", "--settings"}, {"settings", "trigger"}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        AppDelegate delegate(recorder.routes());
        delegate.handle(LaunchRequest::fromArguments(c.arguments, "/"), false);
        drainEvents();
        EXPECT_EQ(recorder.calls, c.calls) << ::testing::PrintToString(c.arguments);
    }
}

TEST(AppDelegate, ABareLaterLaunchIsAReopenAndABareFirstLaunchOpensNothing)
{
    Recorder recorder;
    AppDelegate delegate(recorder.routes());
    delegate.handle({}, false);
    drainEvents();
    EXPECT_TRUE(recorder.calls.empty());
    delegate.handle({}, true);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"reopen"});
}

TEST(AppDelegate, FilesOpenedWithTheApplicationGoUnchangedAsOneList)
{
    Recorder recorder;
    AppDelegate delegate(recorder.routes());
    delegate.handle({.openedFiles = {"/b.png", "/Folder", "/a.jpg", "/missing.xyz"}}, true);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"show: /b.png /Folder /a.jpg /missing.xyz"});
}

TEST(AppDelegate, WithoutATrayAStartOpensTheDropWindowSoTheApplicationStaysReachable)
{
    // The offscreen platform of the tests has no tray.
    ASSERT_FALSE(MenuBarExtra::isAvailable());
    Recorder recorder;
    AppDelegate delegate(recorder.routes());
    testing::internal::CaptureStderr();
    delegate.start({});
    const std::string said = testing::internal::GetCapturedStderr();
    drainEvents();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start", "window"}));
    EXPECT_EQ(delegate.menuBarExtra(), nullptr);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no tray"), std::string::npos) << said;
}

TEST(AppDelegate, UnsetRoutesDoNothing)
{
    AppDelegate delegate;
    delegate.handle(LaunchRequest::fromArguments(
                        {"/a.jpg", "--convert", "--shrink", "--settings", "--welcome", "--window", "--trigger"}, "/"),
                    true);
    delegate.reopen();
    drainEvents();
}

TEST(ServiceProvider, HandsFilesOnLaterInOrderAndUnfiltered)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string call;
    };
    const Case cases[] = {
        {"three files in order", {"--convert", "/c.pdf", "/a.jpg", "/b.mov"}, "show: /c.pdf /a.jpg /b.mov"},
        {"a folder, unexpanded", {"--shrink", "/home/ann/Folder"}, "shrink: /home/ann/Folder"},
        {"nothing selected", {"--convert"}, "show:"},
        {"shrink of nothing", {"--shrink"}, "shrink:"},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        AppDelegate delegate(recorder.routes());
        delegate.handle(LaunchRequest::fromArguments(c.arguments, "/"), true);
        EXPECT_TRUE(recorder.calls.empty()) << c.what << ": handed on before the call returned";
        drainEvents();
        EXPECT_EQ(recorder.calls, std::vector<std::string>{c.call}) << c.what;
    }
}
