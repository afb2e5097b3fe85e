#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "GnomeSession.h"
#include "TestSupport.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "wayland/AtspiSelection.h"
#include "wayland/AtspiTree.h"
#include "wayland/WaylandTriggerBinding.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

namespace {

const QString dialogTitle = QStringLiteral("Remote desktop");

/// Puts `text` on the clipboard as the shell (a Wayland source, not XWayland's).
bool setClipboardText(const QString& text)
{
    return shellEval(QStringLiteral("imports.gi.St.Clipboard.get_default().set_text("
                                    "imports.gi.St.ClipboardType.CLIPBOARD, %1) || 1")
                         .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
                                  .mid(1)
                                  .chopped(1)))
        .has_value();
}

/// The clipboard's text as a Wayland client of the shell reads it; nothing when it holds none.
std::optional<QString> clipboardText()
{
    if (!shellEval(
            QStringLiteral("globalThis.morphlaneText = undefined;"
                           "imports.gi.St.Clipboard.get_default().get_text(imports.gi.St.ClipboardType.CLIPBOARD,"
                           " (c, t) => { globalThis.morphlaneText = t === null ? '' : t; }) || 1")))
        return std::nullopt;
    std::optional<QString> text;
    waitUntil([&] {
        const std::optional<QJsonValue> value = shellEval(QStringLiteral("globalThis.morphlaneText"));
        if (value && value->isString())
            text = value->toString();
        return text.has_value();
    });
    return text;
}

using Formats = std::vector<std::string>;

/// The formats the clipboard offers Wayland clients, as the shell sees them; empty when nobody holds it.
Formats clipboardFormats()
{
    const std::optional<QJsonValue> answer = shellEval(QStringLiteral(
        "global.display.get_selection().get_mimetypes(imports.gi.Meta.SelectionType.SELECTION_CLIPBOARD)"));
    if (!answer)
        return {"(the shell did not answer)"};
    Formats formats;
    for (const QJsonValue& format : answer->toArray())
        formats.push_back(format.toString().toStdString());
    return formats;
}

/// The formats a Wayland client of its own (wl-paste, which takes the focus for a moment to be told) is offered;
/// empty when there is no clipboard at all, nothing when wl-paste fails.
std::optional<Formats> waylandClientFormats()
{
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    if (!paste.waitForFinished(30000)) {
        paste.kill();
        paste.waitForFinished();
        return std::nullopt;
    }
    if (paste.exitCode() != 0)
        return paste.readAllStandardError().contains("No selection") ? std::optional<Formats>(Formats()) : std::nullopt;
    Formats formats;
    for (const QString& format :
         QString::fromUtf8(paste.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        formats.push_back(format.toStdString());
    return formats;
}

std::optional<ShellWindow> windowTitled(const QString& title)
{
    for (const ShellWindow& window : shellWindows())
        if (window.title == title)
            return window;
    return std::nullopt;
}

/// Waits until the desktop's question has the keyboard. A question that comes late on a busy machine may be
/// shown without the focus (the shell keeps it from taking it from the window in use): it is clicked into then,
/// as a person would.
bool dialogFocused()
{
    if (!waitUntil([] { return windowTitled(dialogTitle).has_value(); }, 60000))
        return false;
    return waitUntil(
        [] {
            const std::optional<ShellWindow> dialog = windowTitled(dialogTitle);
            if (dialog && dialog->focused)
                return true;
            shellEval(QStringLiteral("global.get_window_actors().map(a => a.meta_window)"
                                     ".filter(w => w.get_title() == '%1')"
                                     ".forEach(w => w.activate(global.get_current_time()))")
                          .arg(dialogTitle));
            return false;
        },
        30000);
}

/// What the screen shows once it has stopped changing: two screenshots `intervalMs` apart that are the same (a
/// minute at most; the shell composites in software, late on a busy machine).
QImage stillScreen(int intervalMs)
{
    QImage last = screenshot();
    waitUntil(
        [&] {
            settle(intervalMs);
            const QImage now = screenshot();
            const bool still = now == last;
            last = now;
            return still;
        },
        60000);
    return last;
}

/// Whether a window of Nautilus shows search results, as Nautilus tells the session bus which locations its windows
/// show (the search's own location then, not the folder's).
bool nautilusShowsSearch()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("OpenWindowsWithLocations")});
    get.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QMap<QString, QStringList> windows;
    reply.arguments().front().value<QDBusVariant>().variant().value<QDBusArgument>() >> windows;
    for (const QStringList& locations : std::as_const(windows))
        for (const QString& location : locations)
            if (location.startsWith(QLatin1String("x-nautilus-search:")))
                return true;
    return false;
}

/// Whether the window in front shows `name` alone selected, as the accessibility tree lists the items of its view
/// (the names each carries, before they are found as files).
bool treeListsAloneSelected(const QString& name)
{
    static int connections = 0;
    wayland::AtspiTree tree(QStringLiteral("morphlane-test-tree-%1").arg(++connections));
    const wayland::AtspiTree::Front front = tree.front();
    if (!front.frame)
        return false;
    const std::optional<wayland::AtspiTree::Selected> selected = tree.selectedItems(*front.frame);
    return selected && selected->items.size() == 1 && selected->items.front().contains(name);
}

/// Nautilus's search for `text` in its folder, the results given the keyboard and all selected: a view whose
/// selection the accessibility tree does not give.
void searchAndSelect(const QString& text)
{
    for (const QChar letter : text) {
        static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        static const std::uint32_t codes[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                              KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                              KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
        pressKeys({codes[letters.indexOf(letter)]});
        settle(100);
    }
    // Nautilus takes the typing as a search a while later; until then the window shows the folder, whose
    // selection the tree does give.
    ASSERT_TRUE(waitUntil(nautilusShowsSearch, 60000)) << "Nautilus never showed the search";
    // Down leaves the search field for the results only once they show (before, it stays in the field, and Ctrl+A
    // and Ctrl+C then take the field's text): the search has shown them when the screen stops changing.
    stillScreen(1000);
    // On a busy machine the results may still come after Down: again until the results list the photo alone
    // selected.
    ASSERT_TRUE(waitUntil(
        [] {
            pressKeys({KEY_DOWN});
            settle(500);
            pressKeys({KEY_LEFTCTRL, KEY_A});
            return waitUntil([] { return treeListsAloneSelected(QStringLiteral("photo.png")); }, 15000);
        },
        90000))
        << "the search results never showed the photo selected";
}

/// The program's panel as the screen showed it.
struct ShownPanel {
    QImage screen;
    QRect window;
};

/// Waits until the program's panel shows; what the screen shows then (a null image when it never shows).
ShownPanel panelShown()
{
    ShownPanel shown;
    waitUntil(
        [&] {
            // A window the shell has not placed yet has no size.
            if (const std::vector<ShellWindow> windows = morphlaneWindows();
                windows.size() != 1 || windows.front().frame.isEmpty())
                return false;
            // Once the fade-in is over.
            const QImage screen = stillScreen(500);
            const std::vector<ShellWindow> windows = morphlaneWindows();
            if (windows.size() != 1)
                return false;
            shown = {screen, windows.front().frame};
            return true;
        },
        60000);
    return shown;
}

/// Closes the panel with Escape; the height of what it showed on the window's middle column, near its centre (a
/// pill is 56 high, the ring far more; Nautilus, which loses the focus meanwhile, looks different elsewhere).
int closePanel(const ShownPanel& shown)
{
    pressKeys({KEY_ESC});
    if (!waitUntil([] { return morphlaneWindows().empty(); }, 30000))
        return 0;
    const QRect strip(shown.window.center().x(), shown.window.center().y() - 120, 1, 240);
    return changedBox(stillScreen(500).copy(strip), shown.screen.copy(strip)).height();
}

/// The screen before the shortcut and with the "not allowed" pill, and the pill's middle row on the screen.
struct RefusedPill {
    QImage before;
    ShownPanel shown;
    int y = 0;
};

/// Morphlane running with its shortcut bound through GNOME's settings, and a folder with a photo and a text file.
class GnomeCopy : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::instance().isWayland());
        writePhoto(folder);
        writeFile(folder / "notes.txt", "notes");
        binding.bind(TriggerShortcut{Keyboard::shiftFlag | Keyboard::commandFlag, Keyboard::spaceKeyCode});
        ASSERT_TRUE(waitUntil([&] { return binding.isReady(); }));
        startMorphlaneWithoutWindows(morphlane);
    }

    void TearDown() override
    {
        // A program that ended meanwhile leaves the shortcut to a new instance, which does not have the grant.
        EXPECT_EQ(morphlane.state(), QProcess::Running) << "the program ended during the test";
        endMorphlane(morphlane);
    }

    /// Nautilus in front with its search results for the photo selected, which the accessibility tree does not
    /// give (checked).
    void showSearchResults()
    {
        nautilus = std::make_unique<NautilusWindow>(folder);
        ASSERT_TRUE(nautilus->waitFocused()) << "Nautilus never had the focus";
        searchAndSelect(QStringLiteral("photo"));
        if (HasFatalFailure())
            return;
        // The program's own reading, once the tree answers it with Nautilus in front (a busy Nautilus may answer
        // late): the results selected, and no paths for them.
        std::optional<wayland::AtspiSelection::Reading> tree;
        ASSERT_TRUE(waitUntil(
            [&] {
                tree = wayland::AtspiSelection::read();
                return tree && tree->fileManagerInFront;
            },
            60000))
            << "the tree never said Nautilus was in front";
        EXPECT_FALSE(tree->paths.has_value()) << "the tree gave the search results";
        // (The reading was of the search: it still shows.)
        EXPECT_TRUE(nautilusShowsSearch()) << "Nautilus left the search";
    }

    /// The shortcut, refused in the desktop's question with Escape: the "not allowed" pill shows.
    RefusedPill refusedPill()
    {
        const QImage before = stillScreen(500);
        pressKeys({KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_SPACE});
        // (A panel without the question: the program found no file manager in front, or it did not answer.)
        [&] {
            ASSERT_TRUE(dialogFocused()) << "the desktop never asked"
                                         << (morphlaneWindows().empty() ? "" : "; a panel showed instead")
                                         << (morphlane.state() == QProcess::Running ? "" : "; the program had ended");
        }();
        if (HasFatalFailure())
            return {};
        pressKeys({KEY_ESC});
        const ShownPanel withPill = panelShown();
        [&] { ASSERT_FALSE(withPill.screen.isNull()) << "no panel after the refusal"; }();
        if (HasFatalFailure())
            return {};
        // The pill on the window's middle column (Nautilus, which lost the focus, looks different elsewhere).
        const QRect strip(withPill.window.center().x(), withPill.window.center().y() - 120, 1, 240);
        const QRect column = changedBox(before.copy(strip), withPill.screen.copy(strip));
        EXPECT_GT(column.height(), 40);
        EXPECT_LT(column.height(), 100) << "a ring instead of the pill";
        return {before, withPill, strip.top() + column.center().y()};
    }

    TempDir dir;
    const fs::path folder = dir / "Pictures";
    wayland::WaylandTriggerBinding binding{wayland::WaylandDesktop::gnome,
                                           QStringLiteral(MORPHLANE_EXECUTABLE " --trigger")};
    QProcess morphlane;
    std::unique_ptr<NautilusWindow> nautilus;
};

/// In the desktop's question: the switch "Allow remote interaction" (its row has the keyboard when the dialog
/// opens), then Share.
void allowInTheDialog()
{
    settle(500);
    pressKeys({KEY_SPACE});
    settle(500);
    pressKeys({KEY_LEFTALT, KEY_S});
}

} // namespace

// A Nautilus view the accessibility tree cannot read (search results): the desktop asks whether Morphlane may type;
// refused, the panel says so ("not allowed") and nothing is sent; allowed, Ctrl+C goes to
// Nautilus through the RemoteDesktop portal, the file is read from the clipboard through XWayland, the ring shows,
// Return converts and the clipboard holds what it held before.
TEST_F(GnomeCopy, SearchResultsAreCopiedThroughThePortalOnceAllowed)
{
    ASSERT_TRUE(setClipboardText(QStringLiteral("kept text")));
    ASSERT_EQ(clipboardText(), QStringLiteral("kept text"));
    showSearchResults();
    if (HasFatalFailure())
        return;

    // Refused: Escape closes the desktop's question; the "not allowed" pill shows and the clipboard is untouched.
    refusedPill();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(clipboardText(), QStringLiteral("kept text"));
    pressKeys({KEY_ESC});
    ASSERT_TRUE(waitUntil([] { return morphlaneWindows().empty(); }, 30000));
    ASSERT_TRUE(nautilus->waitFocused());

    // Asked again at the next use; allowed this time.
    pressKeys({KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_SPACE});
    ASSERT_TRUE(dialogFocused()) << "the desktop did not ask again";
    allowInTheDialog();
    const ShownPanel withRing = panelShown();
    ASSERT_FALSE(withRing.screen.isNull()) << "no panel after the grant";
    EXPECT_FALSE(windowTitled(dialogTitle).has_value());
    EXPECT_TRUE(waitUntil([] { return focusedWindowClass() == morphlaneClass; })) << focusedWindowClass().toStdString();
    // The clipboard is back as it was while the ring shows.
    EXPECT_EQ(clipboardText(), QStringLiteral("kept text"));

    pressKeys({KEY_TAB});
    pressKeys({KEY_ENTER});
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder) == 3; }, 60000));
    EXPECT_GT(closePanel(withRing), 150) << "no ring";
    EXPECT_EQ(clipboardText(), QStringLiteral("kept text"));

    // The grant holds while the program runs: the next use is not asked about.
    ASSERT_TRUE(nautilus->waitFocused());
    ASSERT_TRUE(setClipboardText(QStringLiteral("other text")));
    pressKeys({KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_SPACE});
    const ShownPanel again = panelShown();
    ASSERT_FALSE(again.screen.isNull()) << "no panel at the next use";
    EXPECT_FALSE(windowTitled(dialogTitle).has_value());
    EXPECT_GT(closePanel(again), 150) << "no ring";
    EXPECT_EQ(clipboardText(), QStringLiteral("other text"));
}

// The "not allowed" pill's button, clicked with the pointer as a user clicks it, asks the desktop again; allowed
// there, the next use copies without a question. The clipboard, empty before, is empty again afterwards: the
// shell offers no format, and a Wayland client is told there is no clipboard.
TEST_F(GnomeCopy, ThePillsButtonAsksAgainAndAnEmptyClipboardStaysEmpty)
{
    ASSERT_EQ(clipboardFormats(), Formats()) << "the new session's clipboard holds something";
    showSearchResults();
    if (HasFatalFailure())
        return;
    const RefusedPill pill = refusedPill();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(clipboardFormats(), Formats());

    // The button is the white capsule at the pill's right end, its title in black at its middle: the click goes
    // just inside the capsule's right end.
    const QRect band(pill.shown.window.center().x() - 320, pill.y, 640, 1);
    const QRect row = changedBox(pill.before.copy(band), pill.shown.screen.copy(band)).translated(band.topLeft());
    ASSERT_GT(row.width(), 250);
    // (Three light pixels in a row: the pill's own anti-aliased edge over a light window may be light too.)
    const auto light = [&](int x) { return qGray(pill.shown.screen.pixel(x, pill.y)) >= 240; };
    int capsuleEnd = row.right();
    while (capsuleEnd > row.center().x() && !(light(capsuleEnd) && light(capsuleEnd - 1) && light(capsuleEnd - 2)))
        --capsuleEnd;
    ASSERT_GT(capsuleEnd, row.center().x()) << "no button on the pill";
    clickAt(QPoint(capsuleEnd - 6, pill.y));
    ASSERT_TRUE(dialogFocused()) << "the pill's button did not ask the desktop";
    // The question took the focus: the pill is gone.
    EXPECT_TRUE(waitUntil([] { return morphlaneWindows().empty(); }, 30000));
    allowInTheDialog();
    ASSERT_TRUE(waitUntil([] { return !windowTitled(dialogTitle).has_value(); }, 30000));
    ASSERT_TRUE(nautilus->waitFocused());
    EXPECT_EQ(clipboardFormats(), Formats()) << "something was copied without the shortcut";
    // The program asks the accessibility tree which window is in front, which learns it after the shell.
    ASSERT_TRUE(waitUntil([] { return wayland::AtspiSelection::fileManagerInFront() == true; }, 30000));

    // The next use copies through the granted keyboard without a question; the clipboard is empty again while
    // the ring shows and after the conversion.
    pressKeys({KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_SPACE});
    const ShownPanel withRing = panelShown();
    ASSERT_FALSE(withRing.screen.isNull()) << "no panel after the grant";
    EXPECT_FALSE(windowTitled(dialogTitle).has_value()) << "asked again";
    EXPECT_TRUE(waitUntil([] { return clipboardFormats().empty(); })) << testing::PrintToString(clipboardFormats());
    pressKeys({KEY_TAB});
    pressKeys({KEY_ENTER});
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder) == 3; }, 60000));
    EXPECT_GT(closePanel(withRing), 150) << "no ring";
    EXPECT_EQ(clipboardFormats(), Formats());
    EXPECT_EQ(waylandClientFormats(), Formats());
}
