// Tap-to-panel latency and idle memory of the real morphlane program over Thunar on a private X server.
// Run through tests/platform/run-under-x11.sh (see bench/README.md). The time of a tap runs from the XTest
// release of its last modifier (the keys held 80 ms before, as a hand holds them) to the first frame of the panel on
// the screen, as another client sees it; the file manager's context menu, from the press of the right button.
#include "EventLoopWait.h"
#include "PanelProbe.h"
#include "platform/FinderSelection.h"
#include "platform/LatencyTrace.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace morphlane;
namespace fs = std::filesystem;
using test::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int taps = 20;

void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Resident memory of `pid` in MiB.
double residentMiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

class Panel final {
public:
    // `holdMs`: how long the tap's keys and the right button are held before their release, as a hand holds them
    // (0: pressed and released at once, the file manager handling the presses inside the time measured).
    Panel(test::PanelProbe& probe, qint64 pid, int holdMs)
        : m_probe(probe)
        , m_display(static_cast<Display*>(probe.display()))
        , m_pid(pid)
        , m_holdMs(holdMs)
    {
    }

    // Taps Shift+Ctrl with the pointer at `spot`; the milliseconds from the release of the last modifier to the
    // first frame, or nothing. The window maps before it is drawn (its background is left alone, so the screen
    // keeps what was there), so the first frame is the first change of the screen's pixels at `patch` while the
    // panel's window is mapped (the file manager may redraw there too).
    std::optional<double> tap(QPoint patch)
    {
        return measure(
            patch, m_pid,
            [&] {
                key(XK_Shift_L, true);
                key(XK_Control_L, true);
                XSync(m_display, False);
                hold();
                key(XK_Control_L, false);
                XSync(m_display, False);
            },
            [&] { key(XK_Shift_L, false); });
    }

    // Right-clicks with the pointer where it is: the milliseconds from the press of the button to the file
    // manager's context menu on the screen (the first change of the pixels at `patch` while one more pop-up window
    // than before is mapped: a right click may first redraw the selection). The button is let go after the hold,
    // wherever the time stands: a file manager may open its menu at the press or at the release.
    std::optional<double> contextMenu(QPoint patch)
    {
        return measure(
            patch, std::nullopt,
            [&] {
                // A small move first, as a hand on the mouse makes: the view learns where the pointer is.
                XTestFakeRelativeMotionEvent(m_display, 1, 0, CurrentTime);
                XTestFakeRelativeMotionEvent(m_display, -1, 0, CurrentTime);
                XSync(m_display, False);
                QThread::msleep(50);
            },
            [&] { XTestFakeButtonEvent(m_display, 3, True, CurrentTime); },
            [&] { XTestFakeButtonEvent(m_display, 3, False, CurrentTime); });
    }

    // The viewable top-level windows that bypass the window manager (panels, menus, tool tips).
    int popups()
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        int found = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
                attributes.override_redirect)
                ++found;
        }
        if (children)
            XFree(children);
        return found;
    }

    // With `panelOf`, the panel of that process must be mapped; without, one more pop-up window than before.
    // `release`, if given, is sent `m_holdMs` after `trigger` (at once without a hold), while the screen is watched.
    std::optional<double> measure(QPoint patch, std::optional<qint64> panelOf, const std::function<void()>& prepare,
                                  const std::function<void()>& trigger, const std::function<void()>& release = {})
    {
        const int popupsBefore = panelOf ? 0 : popups();
        std::vector<unsigned long> before = pixels(patch);
        prepare();
        const auto start = Clock::now();
        trigger();
        XFlush(m_display);
        LatencyTrace::mark(panelOf ? "bench: last modifier released" : "bench: right button pressed");
        bool released = !release;
        const auto releaseWhenDue = [&](bool wait) {
            const auto due = start + std::chrono::milliseconds(m_holdMs);
            if (released || (!wait && Clock::now() < due))
                return;
            std::this_thread::sleep_until(due);
            release();
            XFlush(m_display);
            released = true;
        };
        const auto deadline = start + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            releaseWhenDue(false);
            std::vector<unsigned long> now = pixels(patch);
            if (now != before) {
                if (panelOf ? !m_probe.panels(*panelOf).empty() : popups() > popupsBefore) {
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    LatencyTrace::mark(panelOf ? "bench: panel on the screen" : "bench: menu on the screen");
                    releaseWhenDue(true);
                    return ms;
                }
                before = std::move(now);
            }
            QThread::usleep(500);
        }
        releaseWhenDue(true);
        return std::nullopt;
    }

    void escape()
    {
        key(XK_Escape, true);
        key(XK_Escape, false);
        XFlush(m_display);
    }

private:
    void hold()
    {
        if (m_holdMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_holdMs));
    }

    void key(KeySym keysym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down, CurrentTime);
    }

    std::vector<unsigned long> pixels(QPoint spot)
    {
        constexpr int side = 8;
        std::vector<unsigned long> values;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), spot.x() - side / 2, spot.y() - side / 2,
                                  side, side, AllPlanes, ZPixmap);
        if (!image)
            return values;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                values.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return values;
    }

    test::PanelProbe& m_probe;
    Display* m_display;
    qint64 m_pid;
    int m_holdMs;
};

struct Result {
    std::string label;
    std::vector<double> ms;
};

struct Stats {
    double median = 0;
    double worst = 0;
};

Stats stats(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    return {n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.back()};
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

void makePhotos(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo %02d.jpg", i);
        image.save(QString::fromStdString((folder / name).string()), "JPEG");
    }
}

// Whether a compositing manager owns the screen's selection.
bool composited(Display* display)
{
    return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // A tap held as a hand holds it: Thunar answers each key press (modifiers too) before it handles the next
    // event, so keys pressed and released at once leave the presses' work inside the time measured.
    int holdMs = 80;
    if (argc == 4 && std::string(argv[2]) == "--hold")
        holdMs = std::stoi(argv[3]);
    if ((argc != 2 && argc != 4) || holdMs < 0 || holdMs > 200) {
        std::fprintf(stderr, "usage: %s PATH-TO-MORPHLANE [--hold MS (0-200, default 80)]\n", argv[0]);
        return 2;
    }
    QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
    settings.setValue(QStringLiteral("onboardingComplete"), true);
    settings.setValue(QStringLiteral("shareUsage"), false);
    settings.setValue(QStringLiteral("selectResults"), false);
    settings.sync();

    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const std::vector<std::pair<std::string, int>> cases{{"1 file", 1}, {"50 files", 50}};
    for (const auto& [label, count] : cases)
        makePhotos(root / std::to_string(count), count);

    test::PanelProbe probe;
    QProcess morphlane;
    morphlane.setProgram(QString::fromLocal8Bit(argv[1]));
    morphlane.start();
    // Start-up shows the ready message, which closes itself.
    if (!waitUntil([&] { return !probe.panels(morphlane.processId()).empty(); }) ||
        !waitUntil([&] { return probe.panels(morphlane.processId()).empty(); })) {
        std::fprintf(stderr, "morphlane showed no ready message\n");
        return 1;
    }
    QThread::msleep(1000);
    const double afterStart = residentMiB(morphlane.processId());
    double afterTen = 0;
    int showings = 0;

    Panel panel(probe, morphlane.processId(), holdMs);
    const auto waitClosed = [&] {
        const auto pid = morphlane.processId();
        return waitUntil([&] { return probe.panels(pid).empty(); }, 5000);
    };
    Display* display = static_cast<Display*>(probe.display());

    struct Row {
        std::string label;
        Stats ours;
        Stats menu;
        double load;
    };
    std::vector<Row> rows;
    std::vector<Result> results;
    for (const bool withCompositor : {false, true}) {
        QProcess compositor;
        if (withCompositor) {
            compositor.setProgram(QStringLiteral("xcompmgr"));
            compositor.start();
            if (!waitUntil([&] { return composited(display); })) {
                std::fprintf(stderr, "xcompmgr did not start\n");
                return 1;
            }
            QThread::msleep(1000);
        }
        const std::string suffix = withCompositor ? ", xcompmgr" : "";
        for (const auto& [label, count] : cases) {
            QProcess thunar;
            thunar.setProgram(QStringLiteral("Thunar"));
            thunar.setArguments({QString::fromStdString((root / std::to_string(count)).string())});
            thunar.setStandardOutputFile(QProcess::nullDevice());
            thunar.setStandardErrorFile(QProcess::nullDevice());
            thunar.start();
            const auto selectAll = [&, count = count] {
                return waitUntil(
                    [&] {
                        xdotool({"key", "ctrl+a"});
                        const std::size_t selected = FinderSelection::fetch().files.size();
                        // The clipboard back at once: given back later, it would pass for Thunar's answer
                        // to the program's copy.
                        FinderSelection::finish();
                        return selected == static_cast<std::size_t>(count);
                    },
                    60000);
            };
            const bool ready =
                waitUntil([&] { return probe.windowClass(probe.activeWindow()) == QStringLiteral("Thunar"); }) &&
                selectAll();
            if (!ready) {
                std::fprintf(stderr, "Thunar did not show the %d photos\n", count);
                return 1;
            }
            // The pointer over the middle of Thunar's window (the right click must reach it). Patches: on the ring's
            // hub and on the top-left corner (border and first item) of a context menu opened at the pointer, whose
            // inside may have the view's own colour; inside the pill, which opens 24 above the pointer.
            const QString thunarWindow = QString::number(probe.activeWindow());
            xdotool({"windowsize", thunarWindow, "900", "640"});
            xdotool({"windowmove", thunarWindow, "190", "60"});
            QThread::msleep(500);
            const QPoint spot(640, 330);
            const QPoint menuPatch = spot + QPoint(4, 4);
            const QPoint pillPatch = spot + QPoint(0, -52);
            xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y())});
            Result ring{label + suffix, {}};
            Result menu{label + suffix, {}};
            const double loadBefore = loadAverage();
            // Taking turns: the ring, then Thunar's own context menu; one warm-up round first.
            for (int i = 0; i <= taps; ++i) {
                const auto ms = panel.tap(menuPatch);
                // The panel takes the keyboard right after its first frame; an Escape sent before that (a slow
                // turn of its event loop) would go to the file manager.
                if (ms) {
                    QThread::msleep(100);
                    panel.escape();
                }
                if (!ms || !waitClosed()) {
                    std::fprintf(stderr, "the panel did not open and close (%s, tap %d)\n", label.c_str(), i);
                    return 1;
                }
                if (i > 0)
                    ring.ms.push_back(*ms);
                if (!withCompositor && ++showings == 10) {
                    QThread::msleep(1000);
                    afterTen = residentMiB(morphlane.processId());
                }
                QThread::msleep(250);
                const auto menuMs = panel.contextMenu(menuPatch);
                QThread::msleep(100);
                panel.escape();
                if (!menuMs) {
                    std::fprintf(stderr, "Thunar showed no context menu (%s)\n", label.c_str());
                    return 1;
                }
                if (i > 0)
                    menu.ms.push_back(*menuMs);
                // A right click may change the selection: select everything again.
                QThread::msleep(250);
                xdotool({"key", "ctrl+a"});
                QThread::msleep(250);
            }
            rows.push_back(
                {"tap to ring, " + label + suffix, stats(ring.ms), stats(menu.ms), (loadBefore + loadAverage()) / 2});
            results.push_back(ring);

            if (count == 1) {
                // Nothing selected: tap to the message, against the context menu of the empty folder view.
                xdotool({"key", "Escape"});
                xdotool({"key", "ctrl+shift+a"});
                QThread::msleep(500);
                Result pill{"nothing selected" + suffix, {}};
                Result emptyMenu{"nothing selected" + suffix, {}};
                const double pillLoadBefore = loadAverage();
                for (int i = 0; i <= taps; ++i) {
                    const auto ms = panel.tap(pillPatch);
                    if (ms) {
                        QThread::msleep(100);
                        panel.escape();
                    }
                    if (!ms || !waitClosed()) {
                        std::fprintf(stderr, "the message did not open and close (tap %d)\n", i);
                        return 1;
                    }
                    if (i > 0)
                        pill.ms.push_back(*ms);
                    QThread::msleep(250);
                    const auto menuMs = panel.contextMenu(menuPatch);
                    QThread::msleep(100);
                    panel.escape();
                    if (menuMs && i > 0)
                        emptyMenu.ms.push_back(*menuMs);
                    QThread::msleep(250);
                }
                rows.push_back({"nothing selected to message" + suffix, stats(pill.ms), stats(emptyMenu.ms),
                                (pillLoadBefore + loadAverage()) / 2});
            }
            thunar.terminate();
            thunar.waitForFinished(5000);
        }
        if (withCompositor) {
            compositor.terminate();
            compositor.waitForFinished(5000);
        }
    }
    QThread::msleep(1000);
    const double atEnd = residentMiB(morphlane.processId());

    std::printf("Keys and button held %d ms before their release.\n\n", holdMs);
    std::printf("| case | ours median (ms) | ours worst | Thunar's menu median (ms) | menu worst | ratio median | "
                "ratio worst | load |\n|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.1f |\n", row.label.c_str(), row.ours.median,
                    row.ours.worst, row.menu.median, row.menu.worst, row.ours.median / row.menu.median,
                    row.ours.worst / row.menu.worst, row.load);
    std::printf("\n| idle resident memory | MiB |\n|---|---|\n");
    std::printf("| after start-up | %.1f |\n| after 10 showings | %.1f |\n| at the end | %.1f |\n", afterStart,
                afterTen, atEnd);
    morphlane.terminate();
    morphlane.waitForFinished(5000);
    return 0;
}
