#include "platform/FinderSelection.h"
#include "platform/FileManager.h"

#include <gtest/gtest.h>

using namespace morphlane;
using Paths = std::vector<std::filesystem::path>;

namespace {

// Stands in for the file manager so the folder rule can be checked without a desktop; the real one is
// exercised under X11 by the X11 tests.
class RecordingFileManager final : public FileManager {
public:
    Selection selection;
    std::vector<Paths> shown;
    std::vector<Paths> selected;

    Selection fetchSelection() override { return selection; }
    bool showItems(const Paths& items) override
    {
        shown.push_back(items);
        return true;
    }
    bool selectItems(const Paths& items) override
    {
        selected.push_back(items);
        return true;
    }
};

} // namespace

TEST(FinderSelection, SelectsOnlyResultsInTheSelectionFolderOrOnTheDesktop)
{
    struct Case {
        const char* name;
        Paths results;
        bool selected;
    };
    const std::filesystem::path folder = "/home/ana/Pictures";
    const std::filesystem::path desktop = "/home/ana/Desktop/";
    const Case cases[] = {
        {"in the selection folder", {"/home/ana/Pictures/a.png", "/home/ana/Pictures/b.png"}, true},
        {"on the desktop", {"/home/ana/Desktop/a.pdf"}, true},
        {"in another folder", {"/home/ana/Out/a.png"}, false},
        {"spread over two folders", {"/home/ana/Pictures/a.png", "/home/ana/Desktop/b.png"}, false},
        {"in a subfolder", {"/home/ana/Pictures/a pages/1.png"}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FinderSelection::shouldSelect(c.results, folder, desktop), c.selected);
    }
    EXPECT_FALSE(FinderSelection::shouldSelect({"/x/a.png"}, "", ""));
}

TEST(FinderSelection, RemembersTheFolderOfTheLastSelection)
{
    RecordingFileManager fileManager;
    fileManager.selection = {true, {"/data/photos/one.jpg", "/data/photos/trip"}};
    const auto result = FinderSelection::fetch(fileManager);
    EXPECT_EQ(result, (FinderSelection::Result{true, {"/data/photos/one.jpg", "/data/photos/trip"}}));
    EXPECT_EQ(FinderSelection::lastSelectionFolder(), std::filesystem::path("/data/photos"));

    FinderSelection::select({"/data/photos/one.png"}, fileManager, "/home/ana/Desktop");
    FinderSelection::select({"/data/other/one.png"}, fileManager, "/home/ana/Desktop");
    ASSERT_EQ(fileManager.selected.size(), 1u);
    EXPECT_EQ(fileManager.selected.front(), (Paths{"/data/photos/one.png"}));
    // Selecting never shows (that opens windows).
    EXPECT_TRUE(fileManager.shown.empty());

    // An empty or refused selection keeps the folder it had.
    fileManager.selection = {true, {}};
    EXPECT_EQ(FinderSelection::fetch(fileManager), (FinderSelection::Result{true, {}}));
    fileManager.selection = {false, {}};
    EXPECT_EQ(FinderSelection::fetch(fileManager), (FinderSelection::Result{false, {}}));
    EXPECT_EQ(FinderSelection::lastSelectionFolder(), std::filesystem::path("/data/photos"));
}
