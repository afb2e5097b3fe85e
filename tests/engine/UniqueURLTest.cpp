#include "TestSupport.h"
#include "engine/Converter.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;
using morphlane::test::writeFile;

namespace {

TEST(UniqueURL, FreeNameIsTakenAsIs)
{
    TempDir dir;
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Photo", "jpg"), dir / "Photo.jpg");
}

TEST(UniqueURL, CounterStartsAtTwoWithABlank)
{
    TempDir dir;
    writeFile(dir / "Photo.jpg", "");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Photo", "jpg"), dir / "Photo 2.jpg");
    writeFile(dir / "Photo 2.jpg", "");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Photo", "jpg"), dir / "Photo 3.jpg");
}

TEST(UniqueURL, FoldersAndLinksCountAsTakenDanglingLinksToo)
{
    TempDir dir;
    fs::create_directory(dir / "Photo.jpg");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Photo", "jpg"), dir / "Photo 2.jpg");

    // A writer must never follow a link out of the folder, so even a link to nothing takes its name.
    fs::create_symlink(dir / "nowhere", dir / "Scan.png");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Scan", "png"), dir / "Scan 2.png");
    writeFile(dir / "target", "");
    fs::create_symlink(dir / "target", dir / "Live.png");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Live", "png"), dir / "Live 2.png");
}

TEST(UniqueURL, EmptyExtensionAddsNoPoint)
{
    TempDir dir;
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Report pages", ""), dir / "Report pages");
    fs::create_directory(dir / "Report pages");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Report pages", ""), dir / "Report pages 2");
    fs::create_directory(dir / "Report pages 2");
    EXPECT_EQ(Converter::uniqueURL(dir.path(), "Report pages", ""), dir / "Report pages 3");
}

} // namespace
