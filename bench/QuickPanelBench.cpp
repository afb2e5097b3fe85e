// Tap-to-panel latency and idle memory of the real morphlane program over Thunar on a private X server.
// Run through tests/platform/run-under-x11.sh (see bench/README.md). The time of a tap runs from the XTest
// release of its last modifier to the first drawing into the panel's window (an X Damage report after the window
// mapped), as another client sees it.
#include "PanelProbe.h"
#include "platform/FinderSelection.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

using namespace morphlane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int taps = 20;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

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
    Panel(test::PanelProbe& probe, unsigned long window)
        : m_display(static_cast<Display*>(probe.display()))
        , m_window(window)
    {
        int error = 0;
        XDamageQueryExtension(m_display, &m_damageEvent, &error);
        m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);
        XSelectInput(m_display, m_window, StructureNotifyMask);
        XSync(m_display, False);
        drain();
    }

    // Taps Shift+Ctrl; the milliseconds from the release of the last modifier to the first frame, or nothing.
    std::optional<double> tap()
    {
        drain();
        key(XK_Shift_L, true);
        key(XK_Control_L, true);
        key(XK_Control_L, false);
        XSync(m_display, False);
        const auto released = Clock::now();
        key(XK_Shift_L, false);
        XFlush(m_display);
        if (!waitFor(MapNotify)) {
            std::fprintf(stderr, "the panel's window did not map\n");
            return std::nullopt;
        }
        if (!waitFor(m_damageEvent + XDamageNotify)) {
            std::fprintf(stderr, "nothing was drawn into the panel's window\n");
            return std::nullopt;
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - released).count();
    }

    // Escape closes the panel; waits until the window is gone.
    bool close()
    {
        // A key sent within a few milliseconds of the first frame can be lost (see the README); a user's is not.
        QThread::msleep(300);
        key(XK_Escape, true);
        key(XK_Escape, false);
        XFlush(m_display);
        return waitFor(UnmapNotify);
    }

private:
    void key(KeySym keysym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down, CurrentTime);
    }

    void drain()
    {
        XDamageSubtract(m_display, m_damage, None, None);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    bool waitFor(int type)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_damageEvent + XDamageNotify)
                    XDamageSubtract(m_display, m_damage, None, None);
                if (event.type == type && event.xany.window == m_window)
                    return true;
            }
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return false;
    }

    Display* m_display;
    unsigned long m_window;
    int m_damageEvent = 0;
    Damage m_damage = 0;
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
    unsigned long window = 0;
    // Start-up shows the ready message: that is the panel's window, kept for the life of the program.
    if (!waitUntil([&] {
            const auto panels = probe.panels(morphlane.processId());
            window = panels.empty() ? 0 : panels.front().id;
            return window != 0;
        }) ||
        !waitUntil([&] { return probe.panels(morphlane.processId()).empty(); })) {
        std::fprintf(stderr, "morphlane showed no ready message\n");
        return 1;
    }
    QThread::msleep(1000);
    const double afterStart = residentMiB(morphlane.processId());
    double afterTen = 0;
    int showings = 0;

    Panel panel(probe, window);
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
        xdotool({"mousemove", "640", "400"});
        Result result{label, {}};
        // One showing first, so that both cases start warm.
        for (int i = 0; i <= taps; ++i) {
            const auto ms = panel.tap();
            if (!ms || !panel.close()) {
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
