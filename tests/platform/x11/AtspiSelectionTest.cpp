// The accessibility tree's reading of a real Thunar (its details view), with at-spi on the session's private bus:
// the selection comes back as full paths without a key being sent, and nothing is claimed where the tree does not
// say (Thunar's icon view, another window in front, a Thunar that does not answer).
#include "wayland/AtspiSelection.h"
#include "TestSupport.h"
#include "X11Session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace morphlane;
using namespace morphlane::test;
using namespace morphlane::wayland;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

class AtspiSelectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The session runs without the accessibility bridge; Thunar gets it here. Its details view is the one
        // whose rows the tree names.
        ::unsetenv("NO_AT_BRIDGE");
        const fs::path xfconf = fs::path(std::getenv("XDG_CONFIG_HOME")) / "xfce4/xfconf/xfce-perchannel-xml";
        fs::create_directories(xfconf);
        writeFile(xfconf / "thunar.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"thunar\" version=\"1.0\">"
                  "<property name=\"last-view\" type=\"string\" value=\"ThunarDetailsView\"/>"
                  "<property name=\"default-view\" type=\"string\" value=\"ThunarDetailsView\"/></channel>\n");
        folder = dir / "Photos";
        fs::create_directories(folder / "d folder");
        files.push_back(folder / "d folder");
        for (const char* name : {"a one.txt", "b#two %.txt", "c \xC3\xBC\"q'.txt"}) {
            writeFile(folder / name, name);
            files.push_back(folder / name);
        }
        fileManager = std::make_unique<FileManagerWindow>(folder);
        ASSERT_TRUE(fileManager->waitFrontmost()) << "Thunar never became the active window";
    }

    // Selects everything until the tree reports all of it (Thunar lists the folder asynchronously).
    std::optional<AtspiSelection::Reading> selectAll()
    {
        std::optional<AtspiSelection::Reading> reading;
        waitUntil(
            [&] {
                xdotool({"key", "ctrl+a"});
                reading = AtspiSelection::read();
                return reading && reading->paths && reading->paths->size() == files.size();
            },
            60000);
        return reading;
    }

    TempDir dir;
    fs::path folder;
    Paths files;
    std::unique_ptr<FileManagerWindow> fileManager;
};

TEST_F(AtspiSelectionTest, TheDetailsViewGivesFullPathsInOrderWithoutTouchingTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const auto reading = selectAll();
    ASSERT_TRUE(reading.has_value()) << "the accessibility bus did not answer";
    EXPECT_TRUE(reading->fileManagerInFront);
    ASSERT_TRUE(reading->paths.has_value());
    EXPECT_EQ(*reading->paths, files);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // One row: Down moves the cursor from the first row to the second and selects that alone.
    xdotool({"key", "Down"});
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto one = AtspiSelection::read();
            return one && one->paths && *one->paths == Paths{files[1]};
        },
        20000));
}

TEST_F(AtspiSelectionTest, TheIconViewAndAnotherWindowGiveNoPaths)
{
    ASSERT_TRUE(selectAll().has_value());
    // Thunar's icon view (Ctrl+1) lists no items in the tree: the reading says so instead of an empty selection.
    xdotool({"key", "ctrl+1"});
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto reading = AtspiSelection::read();
            return reading && reading->fileManagerInFront && !reading->paths;
        },
        20000));

    OtherWindow other;
    ASSERT_TRUE(other.activate());
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto reading = AtspiSelection::read();
            return reading && !reading->fileManagerInFront && !reading->paths;
        },
        20000));
    wayland::AtspiActiveWindow active;
    EXPECT_FALSE(active.isFileManagerFrontmost());
}

// A busy file manager answers the tree late: stopped for a second it is still found in front; stopped past the
// wait the tree cannot say, and does not call it a window that is not active.
TEST_F(AtspiSelectionTest, AFileManagerThatAnswersLateIsStillInFrontAndOneThatDoesNotIsUnknown)
{
    ASSERT_TRUE(selectAll().has_value());
    const pid_t thunar = static_cast<pid_t>(fileManager->processId());
    ASSERT_GT(thunar, 0);

    ::kill(thunar, SIGSTOP);
    QTimer::singleShot(1000, [thunar] { ::kill(thunar, SIGCONT); });
    EXPECT_EQ(AtspiSelection::fileManagerInFront(), true);
    ::kill(thunar, SIGSTOP);
    QTimer::singleShot(1000, [thunar] { ::kill(thunar, SIGCONT); });
    const auto late = AtspiSelection::read();
    ASSERT_TRUE(late.has_value()) << "no answer from a file manager that answered after a second";
    EXPECT_TRUE(late->fileManagerInFront);
    EXPECT_EQ(late->paths, files);

    ::kill(thunar, SIGSTOP);
    EXPECT_EQ(AtspiSelection::fileManagerInFront(), std::nullopt);
    EXPECT_EQ(AtspiSelection::read(), std::nullopt);
    ::kill(thunar, SIGCONT);
    // It answers what it was asked meanwhile, and then again as before.
    EXPECT_TRUE(waitUntil([] { return AtspiSelection::fileManagerInFront() == true; }, 20000));
}

} // namespace
