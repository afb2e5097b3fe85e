// Tap-to-panel latency and idle memory of the real morphlane program over Thunar on a private X server.
// Run through tests/platform/run-under-x11.sh (see bench/README.md). The time of a tap runs from the XTest
// release of its last modifier to the first frame of the panel on the screen (without a compositor), as another
// client sees it.
#include "EventLoopWait.h"
#include "PanelProbe.h"
#include "platform/FinderSelection.h"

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
    Panel(test::PanelProbe& probe, qint64 pid)
        : m_probe(probe)
        , m_display(static_cast<Display*>(probe.display()))
        , m_pid(pid)
    {
    }

    // Taps Shift+Ctrl with the pointer at `spot`; the milliseconds from the release of the last modifier to the
    // first frame, or nothing. The window maps before it is drawn (its background is left alone, so the screen
    // keeps what was there), so the first frame is the first change of the screen's pixels around the pointer
    // while the panel's window is mapped (the file manager may redraw there too).
    std::optional<double> tap(QPoint spot)
    {
        std::vector<unsigned long> before = pixels(spot);
        key(XK_Shift_L, true);
        key(XK_Control_L, true);
        key(XK_Control_L, false);
        XSync(m_display, False);
        const auto released = Clock::now();
        key(XK_Shift_L, false);
        XFlush(m_display);
        const auto deadline = released + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            std::vector<unsigned long> now = pixels(spot);
            if (now != before) {
                if (!m_probe.panels(m_pid).empty())
                    return std::chrono::duration<double, std::milli>(Clock::now() - released).count();
                before = std::move(now);
            }
            QThread::usleep(500);
        }
        return std::nullopt;
    }

    void escape()
    {
        key(XK_Escape, true);
        key(XK_Escape, false);
        XFlush(m_display);
    }

private:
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
};

struct Result {
    std::string label;
    std::vector<double> ms;
};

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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-MORPHLANE\n", argv[0]);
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

    Panel panel(probe, morphlane.processId());
    std::vector<Result> results;
    for (const auto& [label, count] : cases) {
        QProcess thunar;
        thunar.setProgram(QStringLiteral("Thunar"));
        thunar.setArguments({QString::fromStdString((root / std::to_string(count)).string())});
        thunar.setStandardOutputFile(QProcess::nullDevice());
        thunar.setStandardErrorFile(QProcess::nullDevice());
        thunar.start();
        const bool ready =
            waitUntil([&] { return probe.windowClass(probe.activeWindow()) == QStringLiteral("Thunar"); }) &&
            waitUntil(
                [&, count = count] {
                    xdotool({"key", "ctrl+a"});
                    return FinderSelection::fetch().files.size() == static_cast<std::size_t>(count);
                },
                60000);
        if (!ready) {
            std::fprintf(stderr, "Thunar did not show the %d photos\n", count);
            return 1;
        }
        const QPoint spot(640, 400);
        xdotool({"mousemove", "640", "400"});
        Result result{label, {}};
        // One showing first, so that both cases start warm.
        for (int i = 0; i <= taps; ++i) {
            const auto ms = panel.tap(spot);
            const auto pid = morphlane.processId();
            if (ms)
                panel.escape();
            if (!ms || !waitUntil([&] { return probe.panels(pid).empty(); }, 5000)) {
                std::fprintf(stderr, "the panel did not open and close (%s, tap %d)\n", label.c_str(), i);
                return 1;
            }
            if (i > 0)
                result.ms.push_back(*ms);
            if (++showings == 10) {
                QThread::msleep(1000);
                afterTen = residentMiB(morphlane.processId());
            }
            QThread::msleep(250);
        }
        results.push_back(result);
        thunar.terminate();
        thunar.waitForFinished(5000);
    }
    QThread::msleep(1000);
    const double atEnd = residentMiB(morphlane.processId());

    std::printf("| selection | median (ms) | worst (ms) |\n|---|---|---|\n");
    for (auto& result : results) {
        std::sort(result.ms.begin(), result.ms.end());
        const std::size_t n = result.ms.size();
        const double median = n % 2 ? result.ms[n / 2] : (result.ms[n / 2 - 1] + result.ms[n / 2]) / 2;
        std::printf("| %s | %.1f | %.1f |\n", result.label.c_str(), median, result.ms.back());
    }
    std::printf("\n| idle resident memory | MiB |\n|---|---|\n");
    std::printf("| after start-up | %.1f |\n| after 10 showings | %.1f |\n| after %d showings | %.1f |\n", afterStart,
                afterTen, showings, atEnd);
    morphlane.terminate();
    morphlane.waitForFinished(5000);
    return 0;
}
