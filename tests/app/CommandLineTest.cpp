#include "app/CommandLine.h"
#include "app/Feedback.h"

#include "QtPrinters.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace morphlane;
using Arguments = std::vector<std::string>;

TEST(CommandLine, ResetAnywhereAmongTheArguments)
{
    EXPECT_TRUE(CommandLine::wantsReset({"morphlane", "--reset"}));
    EXPECT_TRUE(CommandLine::wantsReset({"morphlane", "--run", "crop.1x1", "a.jpg", "--reset"}));
    EXPECT_FALSE(CommandLine::wantsReset({"morphlane", "--reset=1", "reset"}));
}

TEST(CommandLine, RunTakesTheFirstRunFollowedByTwoArguments)
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    struct Case {
        Arguments arguments;
        std::optional<std::pair<std::string, std::filesystem::path>> request;
    };
    const Case cases[] = {
        {{"morphlane", "--run", "crop.1x1", "/tmp/a.jpg"}, std::pair{"crop.1x1", "/tmp/a.jpg"}},
        {{"morphlane", "--run", "mute", "clip.mov", "extra"}, std::pair{"mute", cwd / "clip.mov"}},
        {{"morphlane", "-x", "--run", "resize.half size", "../b.png"}, std::pair{"resize.half size", cwd / "../b.png"}},
        {{"morphlane", "--run", "crop.1x1"}, std::nullopt},
        {{"morphlane", "--run"}, std::nullopt},
        {{"morphlane", "crop.1x1", "a.jpg", "--run", "x"}, std::nullopt},
        {{"morphlane", "--run", "--run", "x"}, std::pair{"--run", cwd / "x"}},
        {{"morphlane"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto request = CommandLine::toolRequest(c.arguments);
        ASSERT_EQ(request.has_value(), c.request.has_value()) << c.arguments.size();
        if (request) {
            EXPECT_EQ(request->toolID, c.request->first);
            EXPECT_EQ(request->file, c.request->second);
        }
    }
}

TEST(CommandLine, UnknownToolLineListsEveryIdentifierInOrder)
{
    EXPECT_EQ(CommandLine::unknownToolLine("rotate.left"),
              "unknown tool rotate.left: [\"crop.1x1\", \"crop.4x5\", \"crop.16x9\", \"crop.9x16\", \"crop.trimmed\", "
              "\"resize.half size\", \"resize.1080px\", \"resize.2048px\", \"resize.3840px\", \"rotate.rotated\", "
              "\"rotate.rotated\", \"rotate.rotated\", \"rotate.flipped\", \"mute\"]");
}

TEST(CommandLine, PrintedPathsEscapeControlCharacters)
{
    const struct {
        const char* path;
        const char* printed;
    } cases[] = {
        {"/tmp/plain name (1x1).png", "/tmp/plain name (1x1).png"},
        {"/tmp/x\nERR fake.png", "/tmp/x\\nERR fake.png"},
        {"/tmp/a\tb\rc.png", "/tmp/a\\tb\\rc.png"},
        {"/tmp/back\\slash.png", "/tmp/back\\\\slash.png"},
        {"/tmp/bell\x07\x1b[31m\x7f.png", "/tmp/bell\\x07\\x1b[31m\\x7f.png"},
        {"/tmp/caf\xc3\xa9.png", "/tmp/caf\xc3\xa9.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLine::printedPath(c.path), c.printed) << c.path;
}

TEST(Feedback, PageAddressCarriesWhereFromAndTheVersion)
{
    const QUrl page("https://example.org/feedback");
    EXPECT_EQ(Feedback::pageURL(page, "1.2").toString(), "https://example.org/feedback?from=app&v=1.2");
    EXPECT_EQ(Feedback::pageURL(page, "").toString(), "https://example.org/feedback?from=app&v=");
    EXPECT_EQ(QUrlQuery(Feedback::pageURL(page, "1.0 beta&x").query()).queryItemValue("v", QUrl::FullyDecoded),
              "1.0 beta&x");
}
