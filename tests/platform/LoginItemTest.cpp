#include "AutostartLoginItem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace morphlane;
namespace fs = std::filesystem;

TEST(AutostartLoginItem, RegisterWritesAnEntryThatStartsTheProgram)
{
    test::TempDir dir;
    AutostartLoginItem item(dir / "config" / "autostart", "/opt/Morphlane/bin/morphlane");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const std::string entry = test::readFile(dir / "config" / "autostart" / "morphlane.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    for (const char* line : {"\nType=Application\n", "\nName=Morphlane\n", "\nExec=\"/opt/Morphlane/bin/morphlane\"\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << entry;

    item.registerItem(); // again: still one entry, still enabled
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    item.unregisterItem();
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_FALSE(fs::exists(item.entryFile()));
    EXPECT_NO_THROW(item.unregisterItem()); // nothing to remove
}

TEST(AutostartLoginItem, AnEntrySwitchedOffInTheSessionIsNotRegistered)
{
    test::TempDir dir;
    AutostartLoginItem item(dir.path(), "/usr/bin/morphlane");
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false", "Hidden = true"}) {
        test::writeFile(item.entryFile(), std::string("[Desktop Entry]\nType=Application\n") + line + "\n");
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << line;
    }
    test::writeFile(item.entryFile(), "[Desktop Entry]\nExec=morphlane\n[Desktop Action x]\nHidden=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
}

TEST(AutostartLoginItem, ExecArgumentsAreQuotedAndEscaped)
{
    EXPECT_EQ(AutostartLoginItem::execArgument("/usr/bin/morphlane"), "\"/usr/bin/morphlane\"");
    EXPECT_EQ(AutostartLoginItem::execArgument("/home/a b/morphlane"), "\"/home/a b/morphlane\"");
    EXPECT_EQ(AutostartLoginItem::execArgument("/x/$HOME`id`\"q\""), R"("/x/\\$HOME\\`id\\`\\"q\\"")");
    EXPECT_EQ(AutostartLoginItem::execArgument("/x/a\\b"), R"("/x/a\\\\b")");
    EXPECT_EQ(AutostartLoginItem::execArgument("/x/100%/m"), "\"/x/100%%/m\"");
}

TEST(AutostartLoginItem, FailuresAreReported)
{
    test::TempDir dir;
    test::writeFile(dir / "autostart", "a file where the folder should be");
    AutostartLoginItem blocked(dir / "autostart", "/usr/bin/morphlane");
    EXPECT_THROW(blocked.registerItem(), std::runtime_error);
    AutostartLoginItem newline(dir / "ok", "/usr/bin/morph\nlane");
    EXPECT_THROW(newline.registerItem(), std::runtime_error);
}
