// The real morphlane program over a real file manager (Thunar) on a private X server with a window manager, with
// or without a compositing manager: a tap of Shift+Ctrl opens the panel at the pointer without taking the active
// window from the file manager, also after the window manager used the keyboard; keys convert, undo and close; a
// run opens no file-manager window; a key shortcut held as a person holds it reads the selection every time; the
// ring's opening moves on the screen and comes to rest.
#include "PanelProbe.h"
#include "TestSupport.h"
#include "X11Session.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

namespace {

const QPoint pointerSpot(640, 400);

class QuickPanelEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("MORPHLANE_EXPECT_COMPOSITOR")) {
            ASSERT_TRUE(waitUntil([] { return Platform::instance().windowSystem().hasCompositor(); }))
                << "xcompmgr did not start";
        }
        composited = Platform::instance().windowSystem().hasCompositor();

        // A fresh home (run-under-x11.sh) whose guide is done.
        QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
        settings.setValue(QStringLiteral("onboardingComplete"), true);
        settings.setValue(QStringLiteral("shareUsage"), false);
        configure(settings);
        settings.sync();

        folder = dir / "Photos";
        fs::create_directories(folder);
        for (const char* name : {"a.jpg", "b.jpg"}) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(200, 80, 40));
            ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string()), "JPEG"));
        }

        morphlane.setProgram(QStringLiteral(MORPHLANE_PROGRAM));
        morphlane.setProcessChannelMode(QProcess::ForwardedChannels);
        morphlane.start();
        ASSERT_TRUE(morphlane.waitForStarted());
        // Start-up shows the ready message, which closes itself after 2.5 s.
        ASSERT_TRUE(waitUntil([&] { return panel().has_value(); })) << "the ready message never showed";
        ASSERT_TRUE(waitUntil([&] { return !panel(); })) << "the ready message never closed";

        fileManager = std::make_unique<FileManagerWindow>(folder);
        ASSERT_TRUE(fileManager->waitFrontmost()) << "Thunar never became the active window";
        xdotool({"mousemove", "640", "400"});
    }

    void TearDown() override
    {
        morphlane.terminate();
        morphlane.waitForFinished(5000);
    }

    virtual void configure(QSettings&) {}

    std::optional<ProbedWindow> panel()
    {
        const auto windows = probe.panels(morphlane.processId());
        if (windows.empty())
            return std::nullopt;
        return windows.front();
    }

    // The file manager's selection as this process reads it. The clipboard is given back at once, as the
    // program's panel does: given back later, it would pass for the file manager's answer to the program's copy.
    static std::size_t selectedCount()
    {
        const std::size_t count = FinderSelection::fetch().files.size();
        FinderSelection::finish();
        return count;
    }

    void selectAll()
    {
        // Thunar lists the folder asynchronously; wait until select-all copies both photos.
        ASSERT_TRUE(waitUntil(
            [&] {
                xdotool({"key", "ctrl+a"});
                return selectedCount() == 2;
            },
            60000));
    }

    void tap() { xdotool({"keydown", "shift", "keydown", "ctrl", "keyup", "ctrl", "keyup", "shift"}); }

    /// Closes the panel with Escape and waits until it is gone.
    void escape()
    {
        xdotool({"key", "Escape"});
        EXPECT_TRUE(waitUntil([&] { return !panel(); }, 5000)) << "Escape did not close the panel";
    }

    /// Taps and waits for the panel; checks what every showing keeps: the file manager stays the active window
    /// and the window has no black corners (translucent with a compositor, cut to its shape without one).
    ProbedWindow tapAndWait(const std::function<void()>& trigger = {})
    {
        const unsigned long active = probe.activeWindow();
        EXPECT_EQ(probe.windowClass(active), QStringLiteral("Thunar"));
        if (trigger)
            trigger();
        else
            tap();
        std::optional<ProbedWindow> shown;
        EXPECT_TRUE(waitUntil([&] { return (shown = panel()).has_value(); })) << "the panel never mapped";
        if (!shown)
            return {};
        settle(300);
        EXPECT_EQ(probe.activeWindow(), active) << "the panel took the active window";
        if (composited) {
            EXPECT_EQ(shown->depth, 32);
            EXPECT_FALSE(shown->shaped);
        } else {
            EXPECT_TRUE(shown->shaped) << "without a compositor the window shows black corners";
        }
        return *shown;
    }

    /// The files of the folder other than the two photos (and the hidden files results are written to first).
    std::vector<fs::path> results()
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "a.jpg" && name != "b.jpg" && !name.starts_with('.'))
                found.push_back(entry.path());
        }
        return found;
    }

    TempDir dir;
    fs::path folder;
    bool composited = false;
    PanelProbe probe;
    QProcess morphlane;
    std::unique_ptr<FileManagerWindow> fileManager;
};

TEST_F(QuickPanelEndToEnd, TapConvertsWithTheKeysUndoesAndCloses)
{
    selectAll();
    const ProbedWindow ring = tapAndWait();
    ASSERT_NE(ring.id, 0u);
    EXPECT_EQ(ring.geometry.size(), QSize(312, 380)) << "two JPEGs give at most eight choices";
    EXPECT_LE((QRectF(ring.geometry).center() - QPointF(pointerSpot)).manhattanLength(), 1.0);
    EXPECT_EQ(probe.pointer(), pointerSpot);

    const int thunarWindows = windowCount(QStringLiteral("Thunar"));
    const unsigned long activeBefore = probe.activeWindow();
    xdotool({"key", "Right", "Right", "Left", "Return"});
    std::vector<fs::path> written;
    ASSERT_TRUE(waitUntil([&] { return (written = results()).size() == 2; }, 20000)) << "no results";
    for (const auto& file : written)
        EXPECT_TRUE(file.stem() == "a" || file.stem() == "b") << file;
    EXPECT_TRUE(panel()) << "the panel closed before the undo";

    // The results would be selected 0.45 s after the run; Thunar has no call that selects without opening a
    // window, so nothing opens and the user's window stays active.
    settle(1500);
    EXPECT_EQ(windowCount(QStringLiteral("Thunar")), thunarWindows) << "a file-manager window opened";
    EXPECT_EQ(probe.activeWindow(), activeBefore) << "the run took the active window";
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(waitUntil([&] { return results().empty(); })) << "the results were not moved to the trash";
    const fs::path trash = fs::path(std::getenv("HOME")) / ".local/share/Trash/files";
    for (const auto& file : written)
        EXPECT_TRUE(fs::exists(trash / file.filename())) << file;
    // The panel closes itself 1.3 s after an undo.
    EXPECT_TRUE(waitUntil([&] { return !panel(); }, 5000));

    ASSERT_TRUE(fileManager->activate());
    selectAll();
    tapAndWait();
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return !panel(); }, 2000)) << "Escape did not close the panel";
    EXPECT_EQ(probe.windowClass(probe.activeWindow()), QStringLiteral("Thunar"));
}

TEST_F(QuickPanelEndToEnd, TapWithNothingSelectedShowsTheMessage)
{
    selectAll();
    xdotool({"key", "Escape"});
    xdotool({"key", "ctrl+shift+a"});
    ASSERT_EQ(selectedCount(), 0u);

    const ProbedWindow pill = tapAndWait();
    ASSERT_NE(pill.id, 0u);
    EXPECT_EQ(pill.geometry.height(), 56);
    EXPECT_GE(pill.geometry.width(), 280);
    // 24 above the pointer, which stays where it was.
    EXPECT_EQ(pill.geometry.bottom() + 1, pointerSpot.y() - 24);
    EXPECT_EQ(probe.pointer(), pointerSpot);

    // A click elsewhere (in the file manager's window, away from the message) closes the message, and the click
    // still reaches the file manager.
    const QRect thunar = probe.geometry(probe.activeWindow());
    const QPoint elsewhere = thunar.bottomLeft() + QPoint(30, -30);
    ASSERT_FALSE(pill.geometry.contains(elsewhere));
    xdotool({"mousemove", QString::number(elsewhere.x()), QString::number(elsewhere.y()), "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return !panel(); }, 2000)) << "a click outside left the message open";
    EXPECT_EQ(probe.windowClass(probe.activeWindow()), QStringLiteral("Thunar"));
}

// The window manager grabs the keyboard for Alt+F4 and Alt+Tab, and a click on the desktop takes the focus from
// every window: after each, the next tap still opens the ring.
TEST_F(QuickPanelEndToEnd, TapOpensTheRingAfterTheWindowManagerUsedTheKeyboard)
{
    selectAll();
    const fs::path other = dir / "Other";
    fs::create_directories(other);
    const auto openSecondWindow = [&] {
        const int before = windowCount(QStringLiteral("Thunar"));
        FileManagerWindow second(other);
        EXPECT_TRUE(waitUntil([&] { return windowCount(QStringLiteral("Thunar")) == before + 1; }, 60000));
        EXPECT_TRUE(waitUntil([&] { return probe.windowTitle(probe.activeWindow()).startsWith("Other"); }, 20000));
    };
    const auto expectRing = [&](const char* after) {
        SCOPED_TRACE(after);
        const ProbedWindow ring = tapAndWait();
        EXPECT_NE(ring.geometry.height(), 56) << "the message instead of the ring";
        escape();
    };

    openSecondWindow();
    xdotool({"keydown", "alt", "sleep", "0.2", "key", "F4", "sleep", "0.1", "keyup", "alt"});
    ASSERT_TRUE(waitUntil([&] { return windowCount(QStringLiteral("Thunar")) == 1; }, 20000));
    ASSERT_TRUE(fileManager->waitFrontmost());
    expectRing("Alt+F4");

    openSecondWindow();
    xdotool({"keydown", "alt", "sleep", "0.2", "key", "Tab", "sleep", "0.3", "keyup", "alt"});
    ASSERT_TRUE(waitUntil([&] { return probe.windowTitle(probe.activeWindow()).startsWith("Photos"); }, 20000));
    expectRing("Alt+Tab");

    const unsigned long photosWindow = probe.activeWindow();
    xdotool({"mousemove", "1275", "795", "click", "1", "mousemove", "640", "400"});
    xdotool({"windowactivate", QString::number(photosWindow)});
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == photosWindow; }, 20000));
    expectRing("a click on the desktop");
}

class QuickPanelKeyShortcut : public QuickPanelEndToEnd {
protected:
    void configure(QSettings& settings) override
    {
        // Ctrl+Alt+Space.
        settings.setValue(QStringLiteral("shortcut.v2"),
                          QStringLiteral(R"({"modifiers":1572864,"keyCode":49,"keyLabel":"Space"})"));
    }
};

TEST_F(QuickPanelKeyShortcut, HeldLikeAPersonReadsTheSelectionEveryTime)
{
    selectAll();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        const ProbedWindow ring = tapAndWait([] {
            xdotool({"keydown", "ctrl", "keydown", "alt", "keydown", "space", "sleep", "0.15", "keyup", "space",
                     "keyup", "alt", "keyup", "ctrl"});
        });
        EXPECT_EQ(ring.geometry.size(), QSize(312, 380)) << "the message instead of the ring";
        escape();
    }
}

// Taps in a row over selections of 1 to 500 files: the file manager's answer is never taken for "nothing selected".
TEST_F(QuickPanelEndToEnd, ManyTapsNeverMissARealSelection)
{
    constexpr int tapsPerSelection = 50;
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    for (int count : {1, 20, 100, 500}) {
        SCOPED_TRACE(std::to_string(count) + " files");
        const fs::path photos = dir / ("Set " + std::to_string(count));
        fs::create_directories(photos);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(image.save(QString::fromStdString((photos / ("p" + std::to_string(i) + ".jpg")).string())));
        FileManagerWindow window(photos);
        ASSERT_TRUE(waitUntil([&] { return probe.windowTitle(probe.activeWindow()).startsWith("Set"); }, 60000));
        ASSERT_TRUE(waitUntil(
            [&] {
                xdotool({"key", "ctrl+a"});
                return selectedCount() == static_cast<std::size_t>(count);
            },
            60000));
        int missed = 0;
        for (int i = 0; i < tapsPerSelection; ++i) {
            const ProbedWindow shown = tapAndWait();
            if (shown.geometry.height() == 56)
                ++missed;
            escape();
        }
        EXPECT_EQ(missed, 0) << "taps answered with the message although files were selected";
    }
}

TEST_F(QuickPanelEndToEnd, AClickOnARingButtonWhereTheScreenShowsItConverts)
{
    // The press reaches both the ring and the program's watch of every click: the ring must take it as its own
    // (where the X server has the ring, not where Qt last thought it was) and convert, not close.
    selectAll();
    const ProbedWindow ring = tapAndWait();
    ASSERT_NE(ring.id, 0u);
    constexpr int radius = 94; // the ring of up to eight choices; button 0 stands at the top
    const QPoint top = QRect(ring.geometry).center() + QPoint(0, -radius);
    xdotool({"mousemove", QString::number(top.x()), QString::number(top.y()), "click", "1"});
    std::vector<fs::path> written;
    EXPECT_TRUE(waitUntil([&] { return (written = results()).size() == 2; }, 20000))
        << "a click on the top button converted nothing";
}

// Whether two readings of the ring's window differ in the band where its buttons travel out (they end on a circle
// of radius 94 around the window's centre); the hub in the middle has motions of its own.
bool buttonsMoved(const QImage& before, const QImage& after)
{
    const QPointF centre = QRectF(before.rect()).center();
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const double distance = std::hypot(x - centre.x(), y - centre.y());
            if (distance >= 60 && distance <= 130 && before.pixel(x, y) != after.pixel(x, y))
                return true;
        }
    return false;
}

// The ring opens with motion the screen shows: right after the window maps, what the X server has where the
// buttons travel changes from reading to reading, then comes to rest. A slow machine may have finished the motion
// before the first readings; such a tap proves nothing and is tried again.
TEST_F(QuickPanelEndToEnd, TheRingOpensWithMotionOnTheScreenAndComesToRest)
{
    selectAll();
    // Over the file manager's empty file view, away from the program's own window, whose background moves.
    xdotool({"mousemove", "200", "600"});
    constexpr int attempts = 3;
    bool moved = false;
    for (int attempt = 1; attempt <= attempts && !moved; ++attempt) {
        SCOPED_TRACE(attempt);
        tap();
        std::optional<ProbedWindow> ring;
        ASSERT_TRUE(waitUntil([&] { return (ring = panel()).has_value(); }, 20000)) << "the ring never mapped";
        ASSERT_EQ(ring->geometry.size(), QSize(312, 380)) << "the message instead of the ring";

        QImage previous = probe.screenImage(ring->geometry);
        ASSERT_FALSE(previous.isNull());
        int changes = 0;
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 1000) {
            const QImage current = probe.screenImage(ring->geometry);
            ASSERT_FALSE(current.isNull());
            if (buttonsMoved(previous, current))
                ++changes;
            previous = current;
        }
        // Drawing a window that simply appears changes the band once or twice (in parts); the opening, frame after
        // frame.
        moved = changes >= 4;
        if (moved) {
            // At rest: two readings 300 ms apart agree (a loaded machine may still be drawing the last frames).
            EXPECT_TRUE(waitUntil(
                [&] {
                    settle(300);
                    const QImage later = probe.screenImage(ring->geometry);
                    const bool same = later == previous;
                    previous = later;
                    return same;
                },
                10000))
                << "the ring never came to rest on the screen";
        }
        escape();
    }
    EXPECT_TRUE(moved) << "the ring's buttons did not move on the screen after any of " << attempts << " taps";
}

} // namespace
