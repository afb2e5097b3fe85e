#include "TestSupport.h"
#include "X11Session.h"
#include "platform/FileManager.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

class X11Selection : public testing::Test {
protected:
    void SetUp() override
    {
        folder = dir / "Photos";
        fs::create_directories(folder);
        // Thunar lists folders first, then files by name: this is its order.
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
        ASSERT_TRUE(fileManager->waitFrontmost()) << "Thunar never became the active window";
        // Thunar lists the folder asynchronously; wait until select-all copies everything.
        ASSERT_TRUE(waitUntil(
            [&] {
                xdotool({"key", "ctrl+a"});
                return FinderSelection::fetch().files.size() == files.size();
            },
            60000));
    }

    /// The clipboard as another client reads it; empty text when nobody owns it.
    static QByteArray clipboardAs(const char* target, int* status = nullptr)
    {
        QByteArray out;
        const int code = run(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", target}, &out);
        if (status)
            *status = code;
        return out;
    }

    /// Makes another client (xclip) own the clipboard with `text`.
    static bool heldByAnotherClient(const QByteArray& text)
    {
        const QStringList arguments{"-selection", "clipboard", "-i", "-t", "UTF8_STRING"};
        return run(QStringLiteral("xclip"), arguments, nullptr, text) == 0 &&
               waitUntil([&] { return clipboardAs("UTF8_STRING") == text; });
    }

    TempDir dir;
    fs::path folder;
    Paths files;
    std::unique_ptr<FileManagerWindow> fileManager;
};

TEST_F(X11Selection, SelectedItemsComeBackInOrderAndTheClipboardIsPutBack)
{
    openFileManager();

    // Another client owns the clipboard with text.
    ASSERT_TRUE(heldByAnotherClient("held before"));

    xdotool({"key", "ctrl+a"});
    const auto result = FinderSelection::fetch();
    EXPECT_TRUE(result.permitted);
    EXPECT_EQ(result.files, files);
    EXPECT_EQ(FinderSelection::lastSelectionFolder(), folder);
    // The panel ends the fetch once it shows the selection: the clipboard is back at once.
    FinderSelection::finish();
    EXPECT_EQ(clipboardAs("UTF8_STRING"), "held before");
    EXPECT_FALSE(clipboardAs("TARGETS").contains("gnome-copied-files"));

    // This application's own clipboard with several formats comes back whole.
    auto mine = std::make_unique<QMimeData>();
    mine->setText(QStringLiteral("mine"));
    mine->setData(QStringLiteral("application/x-morphlane-test"), QByteArray("\x01\x02 bytes", 8));
    QGuiApplication::clipboard()->setMimeData(mine.release());
    ASSERT_TRUE(waitUntil([] { return clipboardAs("UTF8_STRING") == "mine"; }));

    EXPECT_EQ(FinderSelection::fetch().files, files);
    FinderSelection::finish();
    EXPECT_EQ(clipboardAs("UTF8_STRING"), "mine");
    EXPECT_EQ(clipboardAs("application/x-morphlane-test"), QByteArray("\x01\x02 bytes", 8));
}

TEST_F(X11Selection, TheClipboardComesBackUnaskedAndNeverAsTheFileManagersCopy)
{
    openFileManager();
    ASSERT_TRUE(heldByAnotherClient("held before"));
    const auto heldBefore = [] {
        return clipboardAs("UTF8_STRING") == "held before" && !clipboardAs("TARGETS").contains("uri-list");
    };

    // Nobody ends the fetch: the clipboard comes back by itself, and stays.
    xdotool({"key", "ctrl+a"});
    EXPECT_EQ(FinderSelection::fetch().files, files);
    EXPECT_TRUE(waitUntil(heldBefore, 5000));
    settle(500);
    EXPECT_TRUE(heldBefore());

    // A second fetch before the first gave the clipboard back saves the user's, not the file manager's copy.
    EXPECT_EQ(FinderSelection::fetch().files, files);
    EXPECT_EQ(FinderSelection::fetch().files, files);
    FinderSelection::finish();
    EXPECT_TRUE(heldBefore());

    // Copied anew before the clipboard was given back: the new copy stays.
    EXPECT_EQ(FinderSelection::fetch().files, files);
    QGuiApplication::clipboard()->setText(QStringLiteral("copied since"));
    settle(1000);
    EXPECT_EQ(clipboardAs("UTF8_STRING"), "copied since");
}

TEST_F(X11Selection, AClipboardPutBackIsSavedAgainUntilSomeoneElseCopies)
{
    openFileManager();
    ASSERT_TRUE(heldByAnotherClient("held before"));

    // Put back, the clipboard is this application's copy of the user's: later fetches save that copy again
    // (without asking the server), and it keeps coming back as the user's text, whole.
    for (int turn = 0; turn < 3; ++turn) {
        xdotool({"key", "ctrl+a"});
        EXPECT_EQ(FinderSelection::fetch().files, files);
        FinderSelection::finish();
        EXPECT_EQ(clipboardAs("UTF8_STRING"), "held before") << "turn " << turn;
        EXPECT_FALSE(clipboardAs("TARGETS").contains("uri-list")) << "turn " << turn;
    }

    // Someone copies after that: theirs is saved and comes back, not the copy put back before.
    ASSERT_TRUE(heldByAnotherClient("copied elsewhere"));
    EXPECT_EQ(FinderSelection::fetch().files, files);
    FinderSelection::finish();
    EXPECT_EQ(clipboardAs("UTF8_STRING"), "copied elsewhere");

    // Emptied by its owner's end: the next fetch still finds it empty and leaves it so.
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    ASSERT_TRUE(waitUntil([] { return clipboardAs("UTF8_STRING") == "mine"; }));
    QGuiApplication::clipboard()->clear();
    int status = 0;
    ASSERT_TRUE(waitUntil([&] {
        clipboardAs("TARGETS", &status);
        return status != 0;
    }));
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(FinderSelection::fetch().files, files);
        FinderSelection::finish();
        clipboardAs("TARGETS", &status);
        EXPECT_NE(status, 0) << "something owns the clipboard after the selection was read, turn " << turn;
    }
}

TEST_F(X11Selection, AnEmptyClipboardStaysEmpty)
{
    openFileManager();
    QGuiApplication::clipboard()->clear();
    int status = 0;
    ASSERT_TRUE(waitUntil([&] {
        clipboardAs("TARGETS", &status);
        return status != 0;
    }));

    xdotool({"key", "ctrl+a"});
    EXPECT_EQ(FinderSelection::fetch().files, files);
    FinderSelection::finish();
    clipboardAs("TARGETS", &status);
    EXPECT_NE(status, 0) << "something owns the clipboard after the selection was read";
}

// The copy shortcut's Ctrl is latched rather than pressed: the press of C must use the latch up, or the user's next
// key would act as a Ctrl shortcut. Modifiers the user still holds are let go first.
TEST_F(X11Selection, TheCopyShortcutLeavesNoModifierDownOrLatched)
{
    openFileManager();
    for (const char* held : {"", "shift", "ctrl"}) {
        SCOPED_TRACE(held);
        if (*held)
            xdotool({"keydown", held});
        EXPECT_EQ(FinderSelection::fetch().files, files);
        FinderSelection::finish();
        EXPECT_EQ(modifiersInEffect(), 0u);
        if (*held)
            xdotool({"keyup", held});
    }
}

TEST_F(X11Selection, NothingSelectedOrNoFileManagerInFrontGivesAnEmptyList)
{
    openFileManager();
    // Clicking the empty area below the items clears the selection.
    xdotool({"key", "ctrl+a", "key", "Escape"});
    xdotool({"key", "ctrl+shift+a"});
    const auto nothing = FinderSelection::fetch();
    EXPECT_TRUE(nothing.permitted);
    EXPECT_TRUE(nothing.files.empty());

    xdotool({"key", "ctrl+a"});
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    const auto elsewhere = FinderSelection::fetch();
    EXPECT_TRUE(elsewhere.permitted);
    EXPECT_TRUE(elsewhere.files.empty());
    EXPECT_TRUE(other.keys.empty()) << "the copy shortcut went to a window that is not a file manager";
}

TEST_F(X11Selection, ResultsAreNotSelectedWhereThatWouldOpenAWindow)
{
    openFileManager();
    xdotool({"key", "ctrl+a"});
    ASSERT_EQ(FinderSelection::fetch().files, files);
    QByteArray active;
    ASSERT_EQ(run(QStringLiteral("xdotool"), {"getactivewindow"}, &active), 0);
    ASSERT_EQ(windowCount(QStringLiteral("Thunar")), 1);

    // Every call Thunar offers (ShowItems, DisplayFolderAndSelect) opens a window of its own: its window keeps
    // the user's selection, no window opens and the user's window stays active.
    const Paths results = {folder / "a one.png", folder / "b#two %.png"};
    for (const auto& result : results)
        writeFile(result, "result");
    FinderSelection::select(results);
    settle(2000);
    EXPECT_EQ(windowCount(QStringLiteral("Thunar")), 1);
    QByteArray activeAfter;
    ASSERT_EQ(run(QStringLiteral("xdotool"), {"getactivewindow"}, &activeAfter), 0);
    EXPECT_EQ(activeAfter, active);
    EXPECT_EQ(FinderSelection::fetch().files, files);
}

// PCManFM owns no name on the session bus: a ShowItems call would start another file manager (Thunar or Dolphin,
// whichever installed that service), in a window of its own.
TEST_F(X11Selection, PcmanfmSelectionIsReadAndItsResultsOpenNoWindow)
{
    FileManagerWindow pcmanfm(folder, QStringLiteral("pcmanfm"));
    ASSERT_TRUE(pcmanfm.waitFrontmost()) << "PCManFM never became the active window";
    const auto sorted = [](Paths paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            xdotool({"key", "ctrl+a"});
            return sorted(FinderSelection::fetch().files) == sorted(files);
        },
        60000));

    QByteArray active;
    ASSERT_EQ(run(QStringLiteral("xdotool"), {"getactivewindow"}, &active), 0);
    const Paths results = {folder / "a one.png"};
    writeFile(results.front(), "result");
    FinderSelection::select(results);
    // Long enough for the bus to start another file manager and for its window to show.
    settle(6000);
    EXPECT_EQ(windowCount(QStringLiteral("Pcmanfm")), 1);
    QByteArray activeAfter;
    ASSERT_EQ(run(QStringLiteral("xdotool"), {"getactivewindow"}, &activeAfter), 0);
    EXPECT_EQ(activeAfter, active) << "another file manager's window took the focus";
}

TEST_F(X11Selection, RevealShowsTheResultsInTheFileManager)
{
    openFileManager();
    const Paths results = {folder / "a one.png"};
    writeFile(results.front(), "result");
    // Revealing (Return after a run) asks the file manager to show them, in a window of its choice.
    ASSERT_TRUE(Platform::instance().fileManager().showItems(results));
    EXPECT_TRUE(waitUntil([] { return windowCount(QStringLiteral("Thunar")) == 2; }, 60000));
    EXPECT_TRUE(waitUntil([&] { return FinderSelection::fetch().files == results; }, 60000));
}

} // namespace
