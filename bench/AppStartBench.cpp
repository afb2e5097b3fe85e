// Cold start of the real morphlane program to its icon docked in an XEmbed tray (trayer), and the idle program's
// processor time with the drop window hidden, shown and hidden again. Run through tests/platform/run-under-x11.sh
// (see bench/README.md).
#include "EventLoopWait.h"
#include "PanelProbe.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace morphlane;
namespace fs = std::filesystem;
using test::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int starts = 10;

// What the kernel counted for a process: processor time of all its threads in seconds, and for each thread how
// often it was switched out (each wake-up of an idle thread ends in one).
struct Usage {
    double cpuSeconds = 0;
    std::map<std::string, long long> switches;
};

// Switches between two readings, over the threads there at the second (threads come and go; one that ended took
// its count with it).
long long switchesBetween(const Usage& before, const Usage& after)
{
    long long total = 0;
    for (const auto& [thread, count] : after.switches) {
        const auto earlier = before.switches.find(thread);
        total += count - (earlier == before.switches.end() ? 0 : earlier->second);
    }
    return total;
}

Usage usage(qint64 pid)
{
    Usage result;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th of the line.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    result.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                result.switches[task.path().filename().string()] += std::stoll(line.substr(line.find(':') + 1));
    }
    return result;
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

class Program final {
public:
    Program(test::PanelProbe& probe, QString path, qint64 trayPid)
        : m_probe(probe)
        , m_path(std::move(path))
        , m_trayPid(trayPid)
    {
    }

    // Starts the program; the milliseconds until its icon is docked in the tray, or nothing.
    std::optional<double> start()
    {
        m_process.setProgram(m_path);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        const auto started = Clock::now();
        m_process.start();
        if (!m_process.waitForStarted())
            return std::nullopt;
        const auto deadline = started + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            for (const test::ProbedWindow& window : m_probe.windowsOf(m_process.processId()))
                if (m_probe.isInsideWindowOf(window.id, m_trayPid))
                    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            QThread::usleep(1000);
        }
        return std::nullopt;
    }

    void stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    qint64 pid() const { return m_process.processId(); }

    // Whether the program shows the drop window (a window of its own that the window manager frames).
    bool dropWindowShown()
    {
        for (const test::ProbedWindow& window : m_probe.windowsOf(pid()))
            if (!window.overrideRedirect && window.geometry.size() == QSize(520, 400))
                return true;
        return false;
    }

private:
    test::PanelProbe& m_probe;
    QString m_path;
    qint64 m_trayPid;
    QProcess m_process;
};

struct Idle {
    std::string state;
    double cpuPercent = 0;
    double switchesPerSecond = 0;
    double load = 0;
};

Idle measureIdle(const std::string& state, qint64 pid, int seconds)
{
    const double loadBefore = loadAverage();
    const Usage before = usage(pid);
    QThread::sleep(seconds);
    const Usage after = usage(pid);
    return {state, 100 * (after.cpuSeconds - before.cpuSeconds) / seconds,
            static_cast<double>(switchesBetween(before, after)) / seconds, (loadBefore + loadAverage()) / 2};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-MORPHLANE [IDLE-SECONDS]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
    settings.setValue(QStringLiteral("onboardingComplete"), true);
    settings.setValue(QStringLiteral("shareUsage"), false);
    settings.sync();

    test::PanelProbe probe;
    QProcess tray;
    tray.setProgram(QStringLiteral("trayer"));
    tray.setArguments(
        {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right")});
    tray.setStandardOutputFile(QProcess::nullDevice());
    tray.setStandardErrorFile(QProcess::nullDevice());
    tray.start();
    if (!waitUntil([&] { return probe.trayOwner() != 0; })) {
        std::fprintf(stderr, "trayer did not take the tray\n");
        return 1;
    }

    // Cold start: a new process each time, the previous one ended (the first run also pays for the disk cache).
    std::vector<double> ms;
    const double startLoad = loadAverage();
    for (int i = 0; i < starts; ++i) {
        Program program(probe, path, tray.processId());
        const auto docked = program.start();
        if (!docked) {
            std::fprintf(stderr, "the icon never docked (start %d)\n", i + 1);
            return 1;
        }
        ms.push_back(*docked);
        program.stop();
        QThread::msleep(500);
    }
    const std::vector<double> inOrder = ms;
    std::sort(ms.begin(), ms.end());
    const double median = (ms[starts / 2 - 1] + ms[starts / 2]) / 2;
    std::printf("| cold start to the icon docked | median (ms) | best (ms) | worst (ms) | first run (ms) | load |\n");
    std::printf("|---|---|---|---|---|---|\n| %d starts | %.1f | %.1f | %.1f | %.1f | %.1f |\n\n", starts, median,
                ms.front(), ms.back(), inOrder.front(), (startLoad + loadAverage()) / 2);

    // Idle: after start-up (its ready message shown and closed), with the drop window shown, and closed again.
    Program program(probe, path, tray.processId());
    if (!program.start() || !waitUntil([&] { return !probe.panels(program.pid()).empty(); }) ||
        !waitUntil([&] { return probe.panels(program.pid()).empty(); })) {
        std::fprintf(stderr, "morphlane did not start and show its ready message\n");
        return 1;
    }
    QThread::msleep(2000);
    std::vector<Idle> idle;
    idle.push_back(measureIdle("drop window never shown", program.pid(), idleSeconds));
    QProcess::execute(path, {QStringLiteral("--window")});
    if (!waitUntil([&] { return program.dropWindowShown(); })) {
        std::fprintf(stderr, "the drop window did not show\n");
        return 1;
    }
    QThread::msleep(1000);
    idle.push_back(measureIdle("drop window shown", program.pid(), idleSeconds));
    // The window manager closes the active window on Alt+F4; closing only hides the drop window.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
    if (!waitUntil([&] { return !program.dropWindowShown(); })) {
        std::fprintf(stderr, "the drop window did not close\n");
        return 1;
    }
    QThread::msleep(1000);
    idle.push_back(measureIdle("drop window shown, then closed", program.pid(), idleSeconds));

    std::printf("| idle over %d s | processor (%% of one core) | wake-ups per second | load |\n|---|---|---|---|\n",
                idleSeconds);
    for (const Idle& row : idle)
        std::printf("| %s | %.2f | %.1f | %.1f |\n", row.state.c_str(), row.cpuPercent, row.switchesPerSecond,
                    row.load);
    program.stop();
    tray.terminate();
    tray.waitForFinished(5000);
    return 0;
}
