#include "EventLoopWait.h"
#include "SwaySession.h"
#include "TestSupport.h"
#include "platform/ActiveApplication.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <memory>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

class SwaySelection : public testing::Test {
protected:
    void SetUp() override
    {
        // The platform first: its virtual keyboard gives the seat a keyboard before any window opens.
        ASSERT_TRUE(Platform::instance().isWayland());
        ASSERT_TRUE(Platform::instance().canReadFileManagerSelection());
        folder = dir / "Photos";
        fs::create_directories(folder / "d folder");
        files.push_back(folder / "d folder");
        for (const char* name : {"a one.txt", "b#two %.txt", "c \xC3\xBC\"q'.txt"}) {
            writeFile(folder / name, name);
            files.push_back(folder / name);
        }
    }

    void openFileManager()
    {
        fileManager = std::make_unique<FileManagerWindow>(folder);
        ASSERT_TRUE(fileManager->waitFocused()) << "sway never focused Thunar";
        // Thunar lists the folder asynchronously; wait until select-all copies everything.
        ASSERT_TRUE(waitUntil(
            [&] {
                controlKey(KEY_A);
                return FinderSelection::fetch().files.size() == files.size();
            },
            60000));
    }

    TempDir dir;
    fs::path folder;
    Paths files;
    std::unique_ptr<FileManagerWindow> fileManager;
};

} // namespace

TEST_F(SwaySelection, ThunarIsAFileManagerAndAnotherWindowIsNot)
{
    ActiveApplication& active = Platform::instance().activeApplication();
    EXPECT_TRUE(active.knowsFrontmost());
    FileManagerWindow thunar(folder);
    ASSERT_TRUE(thunar.waitFocused()) << "sway never focused Thunar";
    EXPECT_TRUE(active.isFileManagerFrontmost());

    int changes = 0;
    active.addActivationObserver([&] { ++changes; });
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    EXPECT_TRUE(waitUntil([&] { return !active.isFileManagerFrontmost(); }));
    // sway's focus events reach the observer (once its subscription stands: the focus moves until one arrives).
    EXPECT_TRUE(waitUntil([&] {
        run(QStringLiteral("swaymsg"), {"focus prev"});
        return changes > 0;
    }));
}

TEST_F(SwaySelection, SelectedItemsComeBackInOrderAndTheClipboardIsPutBack)
{
    openFileManager();
    // Another client owns the clipboard with text.
    ASSERT_EQ(run(QStringLiteral("wl-copy"), {"held before"}), 0);
    ASSERT_TRUE(waitUntil([] { return clipboardText() == QByteArray("held before"); }));

    const auto result = FinderSelection::fetch();
    EXPECT_TRUE(result.permitted);
    EXPECT_EQ(result.files, files);
    EXPECT_EQ(FinderSelection::lastSelectionFolder(), folder);
    // The text is back, and Thunar keeps the focus.
    EXPECT_EQ(clipboardText(), QByteArray("held before"));
    EXPECT_EQ(focusedAppId(), QStringLiteral("Thunar"));

    // Our own content, offered again, is read from ourselves without asking the compositor.
    EXPECT_EQ(FinderSelection::fetch().files, files);
    EXPECT_EQ(clipboardText(), QByteArray("held before"));
}

TEST_F(SwaySelection, AnEmptyClipboardStaysEmpty)
{
    openFileManager();
    ASSERT_EQ(run(QStringLiteral("wl-copy"), {"--clear"}), 0);
    ASSERT_TRUE(waitUntil([] { return !clipboardText(); }));

    EXPECT_EQ(FinderSelection::fetch().files, files);
    EXPECT_FALSE(clipboardText());
}

TEST_F(SwaySelection, NothingIsSentToAWindowThatIsNoFileManager)
{
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    ASSERT_TRUE(waitUntil([] { return !Platform::instance().activeApplication().isFileManagerFrontmost(); }));

    const auto result = FinderSelection::fetch();
    EXPECT_TRUE(result.permitted);
    EXPECT_TRUE(result.files.empty());
    settle(500);
    EXPECT_TRUE(other.keys.empty());
}
