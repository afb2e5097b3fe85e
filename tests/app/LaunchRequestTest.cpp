#include "app/LaunchRequest.h"
#include "app/InstanceProtocol.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace morphlane;
using Files = std::vector<std::filesystem::path>;

TEST(LaunchRequest, ArgumentsGiveFilesListsAndWindows)
{
    const std::filesystem::path cwd = "/home/ann/Pictures";
    struct Case {
        std::vector<std::string> arguments;
        LaunchRequest request;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a.jpg", "/tmp/b c.png", "../d.pdf"}, {.openedFiles = {cwd / "a.jpg", "/tmp/b c.png", cwd / "../d.pdf"}}},
        {{"--convert", "a.jpg", "/x/Folder"}, {.convertFiles = Files{cwd / "a.jpg", "/x/Folder"}}},
        {{"--shrink"}, {.shrinkFiles = Files{}}},
        {{"a.jpg", "--shrink", "b.mov"}, {.openedFiles = {cwd / "a.jpg"}, .shrinkFiles = Files{cwd / "b.mov"}}},
        {{"--convert", "a", "--shrink", "b", "--convert", "c"},
         {.convertFiles = Files{cwd / "c"}, .shrinkFiles = Files{cwd / "b"}}},
        {{"--window", "--settings", "--welcome"}, {.settings = true, .welcome = true, .window = true}},
        {{"--trigger", "a.jpg"}, {.openedFiles = {cwd / "a.jpg"}, .trigger = true}},
        // Other readers' switches are not files; a "--run" that did not start the tool mode keeps its tool.
        {{"--onboarding-step=2", "--run", "crop.1x1", "x.jpg"}, {.openedFiles = {cwd / "x.jpg"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchRequest::fromArguments(c.arguments, cwd), c.request) << ::testing::PrintToString(c.arguments);
}

TEST(LaunchRequest, EmptyOnlyWhenNothingIsAsked)
{
    EXPECT_TRUE(LaunchRequest{}.isEmpty());
    EXPECT_TRUE(LaunchRequest::fromArguments({"--practice=1"}, "/").isEmpty());
    EXPECT_FALSE(LaunchRequest::fromArguments({"--convert"}, "/").isEmpty());
    EXPECT_FALSE(LaunchRequest::fromArguments({"--window"}, "/").isEmpty());
    EXPECT_FALSE(LaunchRequest::fromArguments({"--trigger"}, "/").isEmpty());
}

namespace {

QByteArray frameOf(const QByteArray& payload, std::uint32_t declared)
{
    char length[4];
    qToBigEndian(declared, length);
    return QByteArray("MLR1") + QByteArray(length, 4) + payload;
}

QByteArray frameOf(const QByteArray& payload)
{
    return frameOf(payload, static_cast<std::uint32_t>(payload.size()));
}

} // namespace

TEST(InstanceProtocol, RequestsSurviveTheTrip)
{
    const LaunchRequest requests[] = {
        {},
        {.openedFiles = {"/a b/ç.jpg", "/tmp/--convert"}, .settings = true},
        {.convertFiles = Files{}, .shrinkFiles = Files{"/x/Folder", "/y/z.mov"}, .window = true},
        {.convertFiles = Files{"/1", "/2", "/3"}, .welcome = true},
        {.trigger = true},
    };
    for (const LaunchRequest& request : requests) {
        const QByteArray frame = InstanceProtocol::encode(request);
        ASSERT_FALSE(frame.isEmpty());
        const auto status = InstanceProtocol::frameStatus(frame);
        EXPECT_EQ(status.state, InstanceProtocol::FrameStatus::State::complete);
        EXPECT_EQ(status.frameSize, static_cast<std::size_t>(frame.size()));
        EXPECT_EQ(InstanceProtocol::parse(frame), request);
    }
}

TEST(InstanceProtocol, EncodeRefusesWhatCannotTravel)
{
    EXPECT_TRUE(InstanceProtocol::encode({.openedFiles = {"relative.jpg"}}).isEmpty());
    EXPECT_TRUE(InstanceProtocol::encode({.openedFiles = {std::string("/a\0b", 4)}}).isEmpty());
    const std::string huge(InstanceProtocol::maxPayloadSize / 2, 'x');
    EXPECT_TRUE(InstanceProtocol::encode({.openedFiles = {"/" + huge, "/" + huge}}).isEmpty());
}

TEST(InstanceProtocol, MalformedFramesAreDropped)
{
    struct Case {
        const char* what;
        QByteArray frame;
    };
    const Case cases[] = {
        {"wrong magic", "MLR2" + frameOf("/a\0", 3).mid(4)},
        {"header cut short", frameOf("").left(6)},
        {"payload cut short", frameOf(QByteArray("/a\0", 3), 10)},
        {"bytes after the frame", frameOf(QByteArray("/a\0", 3)) + "x"},
        {"last field not ended", frameOf("/a")},
        {"empty field", frameOf(QByteArray("/a\0\0", 4))},
        {"relative file", frameOf(QByteArray("a.jpg\0", 6))},
        {"unknown switch", frameOf(QByteArray("--reset\0", 8))},
        {"oversized", frameOf("", InstanceProtocol::maxPayloadSize + 1)},
        {"nothing", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(InstanceProtocol::parse(c.frame)) << c.what;
}

TEST(InstanceProtocol, FrameStatusWaitsForTheWholeFrameAndRejectsEarly)
{
    using State = InstanceProtocol::FrameStatus::State;
    const QByteArray frame = InstanceProtocol::encode({.openedFiles = {"/a.jpg"}});
    EXPECT_EQ(InstanceProtocol::frameStatus(frame.left(2)).state, State::needMore);
    EXPECT_EQ(InstanceProtocol::frameStatus(frame.left(9)).state, State::needMore);
    EXPECT_EQ(InstanceProtocol::frameStatus(frame.left(9)).frameSize, static_cast<std::size_t>(frame.size()));
    EXPECT_EQ(InstanceProtocol::frameStatus("MX").state, State::malformed);
    // An oversized frame is known from its header alone, before its payload arrives.
    EXPECT_EQ(InstanceProtocol::frameStatus(frameOf("", 0xFFFFFFFF)).state, State::malformed);
}
