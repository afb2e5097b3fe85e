#include "EventLoopWait.h"
#include "GnomeSession.h"
#include "TestSupport.h"
#include "platform/ActiveApplication.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <memory>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

/// A window of this process that stands for "another application" and records the keys it gets.
class OtherWindow final : public QRasterWindow {
public:
    std::vector<int> keys;

    bool activate()
    {
        resize(240, 160);
        show();
        requestActivate();
        return waitUntil([this] { return focusedWindowClass() == QLatin1String("morphlane_gnome_tests"); }, 60000);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// Nautilus's two views (GTK 4: a grid and a column view), each given as the default view before Nautilus opens.
class GnomeSelection : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::instance().isWayland());
        folder = dir / "Photos";
        fs::create_directories(folder / "d folder");
        files.push_back(folder / "d folder");
        for (const char* name : {"e one.txt", "f#two %.txt", "g \xC3\xBC\"q'.txt"}) {
            writeFile(folder / name, name);
            files.push_back(folder / name);
        }
        ASSERT_EQ(run(QStringLiteral("gsettings"), {"set", "org.gnome.nautilus.preferences", "default-folder-viewer",
                                                    QString::fromLatin1(GetParam())}),
                  0);
    }

    TempDir dir;
    fs::path folder;
    Paths files;
};

} // namespace

// Nautilus's selection comes from its accessibility tree alone: full paths in the view's order, nothing selected
// read as nothing, with Nautilus in front all along (no keys are sent: GNOME gives clients no virtual keyboard).
TEST_P(GnomeSelection, NautilusSelectionIsReadFromTheTree)
{
    ActiveApplication& active = Platform::instance().activeApplication();
    EXPECT_TRUE(active.knowsFrontmost());
    NautilusWindow nautilus(folder);
    ASSERT_TRUE(nautilus.waitFocused()) << "Nautilus never had the focus";
    // GTK 4 puts a window's objects on the accessibility bus a moment after it maps.
    EXPECT_TRUE(waitUntil([&] { return active.isFileManagerFrontmost(); }));

    // Nothing is selected when the folder opens.
    const FinderSelection::Result none = FinderSelection::fetch();
    EXPECT_TRUE(none.permitted);
    EXPECT_TRUE(none.files.empty());

    // Nautilus lists the folder asynchronously: select all until every item is in the selection.
    EXPECT_TRUE(waitUntil(
        [&] {
            nautilus.selectAll();
            settle(300);
            return treeSelection().size() == files.size();
        },
        60000));
    const FinderSelection::Result all = FinderSelection::fetch();
    EXPECT_TRUE(all.permitted);
    EXPECT_EQ(all.files, files);
    EXPECT_EQ(focusedWindowClass(), QStringLiteral("org.gnome.Nautilus"));
}

INSTANTIATE_TEST_SUITE_P(Views, GnomeSelection, testing::Values("icon-view", "list-view"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.param[0] == 'i' ? std::string("Grid") : std::string("List");
                         });

// Another window in front is no file manager: the selection is empty and that window gets no key.
TEST(GnomeFrontWindow, AnotherWindowInFrontGetsNothing)
{
    TempDir dir;
    const fs::path folder = dir / "Docs";
    fs::create_directories(folder);
    writeFile(folder / "h.txt", "h");
    ActiveApplication& active = Platform::instance().activeApplication();

    NautilusWindow nautilus(folder);
    ASSERT_TRUE(nautilus.waitFocused()) << "Nautilus never had the focus";
    EXPECT_TRUE(waitUntil([&] { return active.isFileManagerFrontmost(); }));

    OtherWindow other;
    ASSERT_TRUE(other.activate());
    EXPECT_TRUE(waitUntil([&] { return !active.isFileManagerFrontmost(); }));
    const FinderSelection::Result result = FinderSelection::fetch();
    EXPECT_TRUE(result.permitted);
    EXPECT_TRUE(result.files.empty());
    settle(500);
    EXPECT_TRUE(other.keys.empty()) << other.keys.size() << " keys reached the other window";
}
