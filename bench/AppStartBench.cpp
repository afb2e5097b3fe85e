// The real morphlane program against CopyQ (a comparable Qt tray utility) on a private X server with an XEmbed tray
// (trayer): cold start to the icon docked, taking turns, each start a new process with a fresh home; the start of
// processes that load everything and exit (the tool mode); idle memory (PSS); processor time and repaints while
// each window is shown. Run through tests/platform/run-under-x11.sh (see bench/README.md).
#include "EventLoopWait.h"
#include "PanelProbe.h"
#include "ProcessStats.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace morphlane;
using namespace morphlane::bench;
namespace fs = std::filesystem;
using test::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A home of its own for one process: HOME, the XDG folders and the runtime folder (where both programs keep their
// single-instance sockets) in a fresh folder.
class FreshHome final {
public:
    explicit FreshHome(bool morphlaneGuideDone)
    {
        const fs::path root = m_dir.path().toStdString();
        for (const char* sub : {".config/Morphlane", ".local/share", ".cache", "runtime"})
            fs::create_directories(root / sub);
        fs::permissions(root / "runtime", fs::perms::owner_all);
        if (morphlaneGuideDone)
            std::ofstream(root / ".config/Morphlane/Morphlane.conf")
                << "[General]\nonboardingComplete=true\nshareUsage=false\n";
        m_environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_dir.path();
        m_environment.insert(QStringLiteral("HOME"), home);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    }

    const QProcessEnvironment& environment() const { return m_environment; }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

// One tray program started in a fresh home.
class TrayProgram final {
public:
    TrayProgram(test::PanelProbe& probe, QString path, qint64 trayPid, bool isMorphlane)
        : m_probe(probe)
        , m_path(std::move(path))
        , m_trayPid(trayPid)
        , m_home(isMorphlane)
    {
    }
    ~TrayProgram() { stop(); }

    // Starts the program; the milliseconds from its start to its icon docked in the tray, or nothing.
    std::optional<double> start()
    {
        m_process.setProgram(m_path);
        m_process.setProcessEnvironment(m_home.environment());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        const auto started = Clock::now();
        m_process.start();
        if (!m_process.waitForStarted())
            return std::nullopt;
        while (msSince(started) < 30000) {
            for (const test::ProbedWindow& window : m_probe.windowsOf(m_process.processId()))
                if (m_probe.isInsideWindowOf(window.id, m_trayPid))
                    return msSince(started);
            QThread::usleep(1000);
        }
        return std::nullopt;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    qint64 pid() const { return m_process.processId(); }

    // Runs the program again with `arguments` in the same home (a request handed to the running one).
    void request(const QStringList& arguments) const
    {
        QProcess later;
        later.setProcessEnvironment(m_home.environment());
        later.start(m_path, arguments);
        later.waitForFinished(30000);
    }

    // A framed window of the program (the drop window, settings, the guide), not its tray icon; 0 when none.
    unsigned long framedWindow()
    {
        for (const test::ProbedWindow& window : m_probe.windowsOf(pid()))
            if (!window.overrideRedirect && !m_probe.isInsideWindowOf(window.id, m_trayPid))
                return window.id;
        return 0;
    }

    // The ring or a message: a window of the program that bypasses the window manager; 0 when none.
    unsigned long panel()
    {
        const std::vector<test::ProbedWindow> panels = m_probe.panels(pid());
        return panels.empty() ? 0 : panels.front().id;
    }

private:
    test::PanelProbe& m_probe;
    QString m_path;
    qint64 m_trayPid;
    FreshHome m_home;
    QProcess m_process;
};

// The repaints of one window: each time its contents change after the last count (X damage extension).
class RepaintCounter final {
public:
    explicit RepaintCounter(unsigned long window)
        : m_display(XOpenDisplay(nullptr))
    {
        int error = 0;
        if (m_display && XDamageQueryExtension(m_display, &m_eventBase, &error) && window)
            m_damage = XDamageCreate(m_display, window, XDamageReportNonEmpty);
        if (m_display)
            XSync(m_display, False);
    }
    ~RepaintCounter()
    {
        if (m_damage)
            XDamageDestroy(m_display, m_damage);
        if (m_display)
            XCloseDisplay(m_display);
    }
    RepaintCounter(const RepaintCounter&) = delete;
    RepaintCounter& operator=(const RepaintCounter&) = delete;

    // Counts for `seconds`; the repaints seen.
    long long count(int seconds)
    {
        long long repaints = 0;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            while (m_display && XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_eventBase + XDamageNotify) {
                    ++repaints;
                    XDamageSubtract(m_display, m_damage, None, None);
                }
            }
            QThread::usleep(2000);
        }
        return repaints;
    }

private:
    Display* m_display;
    int m_eventBase = 0;
    Damage m_damage = 0;
};

struct Row {
    std::string label;
    double cpuPercent = 0;
    double wakeups = 0;
    std::optional<double> repaints;
    double load = 0;
};

Row measure(const std::string& label, qint64 pid, int seconds, unsigned long window = 0)
{
    const double loadBefore = loadAverage();
    std::unique_ptr<RepaintCounter> counter = window ? std::make_unique<RepaintCounter>(window) : nullptr;
    const Usage before = usage(pid);
    std::optional<double> repaints;
    if (counter)
        repaints = double(counter->count(seconds)) / seconds;
    else
        QThread::sleep(seconds);
    const Usage after = usage(pid);
    return {label, 100 * (after.cpuSeconds - before.cpuSeconds) / seconds,
            double(switchesBetween(before, after)) / seconds, repaints, (loadBefore + loadAverage()) / 2};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::string label;
    std::vector<double> ms;
    double loadSum = 0;
};

void printSeries(const char* title, const std::vector<Series>& rows)
{
    std::printf(
        "| %s | median (ms) | best (ms) | worst (ms) | ratio to the last row | load |\n|---|---|---|---|---|---|\n",
        title);
    const double reference = median(rows.back().ms);
    for (const Series& row : rows)
        std::printf("| %s | %.1f | %.1f | %.1f | %.2f | %.1f |\n", row.label.c_str(), median(row.ms),
                    *std::min_element(row.ms.begin(), row.ms.end()), *std::max_element(row.ms.begin(), row.ms.end()),
                    median(row.ms) / reference, row.loadSum / double(row.ms.size()));
    std::printf("\n");
}

// A whole process that starts, does one thing and exits; its milliseconds.
double timedRun(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto started = Clock::now();
    process.start(program, arguments);
    process.waitForFinished(60000);
    return msSince(started);
}

void key(const char* name)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)});
}

int fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-MORPHLANE [IDLE-SECONDS] [STARTS]\n", argv[0]);
        return 2;
    }
    const QString morphlane = QString::fromLocal8Bit(argv[1]);
    const QString copyq = QStringLiteral("copyq");
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const int starts = argc > 3 ? std::max(2, std::atoi(argv[3])) : 15;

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

    // Cold start to the icon docked, taking turns; each a new process in a fresh home, the previous one ended.
    std::vector<Series> docked = {{"morphlane", {}, 0}, {"CopyQ", {}, 0}};
    for (int i = 0; i < starts; ++i) {
        for (Series& series : docked) {
            const double load = loadAverage();
            TrayProgram program(probe, series.label == "CopyQ" ? copyq : morphlane, tray.processId(),
                                series.label != "CopyQ");
            const std::optional<double> ms = program.start();
            if (!ms) {
                std::fprintf(stderr, "%s: the icon never docked (start %d)\n", series.label.c_str(), i + 1);
                return 1;
            }
            series.ms.push_back(*ms);
            series.loadSum += load;
            program.stop();
            QThread::msleep(300);
        }
    }
    printSeries("cold start to the icon docked", docked);

    // Processes that load everything and exit, taking turns: the tool mode with an unknown tool (the usage line),
    // the tool mode cropping a small picture, and CopyQ's version line.
    QTemporaryDir work;
    const QString picture = work.filePath(QStringLiteral("picture.png"));
    QImage(64, 48, QImage::Format_RGB32).save(picture);
    const FreshHome toolHome(true);
    std::vector<Series> exits = {{"morphlane --run (unknown tool)", {}, 0},
                                 {"morphlane --run crop.1x1 (64 × 48 PNG)", {}, 0},
                                 {"copyq --version", {}, 0}};
    for (int i = 0; i < starts; ++i) {
        for (Series& series : exits) {
            const double load = loadAverage();
            if (series.label.rfind("copyq", 0) == 0)
                series.ms.push_back(timedRun(copyq, {QStringLiteral("--version")}, toolHome.environment()));
            else if (series.label.find("unknown") != std::string::npos)
                series.ms.push_back(timedRun(morphlane, {QStringLiteral("--run"), QStringLiteral("none"), picture},
                                             toolHome.environment()));
            else
                series.ms.push_back(timedRun(morphlane, {QStringLiteral("--run"), QStringLiteral("crop.1x1"), picture},
                                             toolHome.environment()));
            series.loadSum += load;
        }
    }
    printSeries("start, work and exit", exits);

    // Idle memory of CopyQ after start.
    double copyqPss = 0;
    double copyqPrivate = 0;
    {
        TrayProgram program(probe, copyq, tray.processId(), false);
        if (!program.start())
            return 1;
        QThread::msleep(3000);
        copyqPss = pssMiB(program.pid());
        copyqPrivate = privateMiB(program.pid());
    }

    // The program through its windows: memory after start, processor time and repaints with each window shown.
    TrayProgram program(probe, morphlane, tray.processId(), true);
    if (!program.start() || !waitUntil([&] { return program.panel() != 0; }) ||
        !waitUntil([&] { return program.panel() == 0; }))
        return fail("morphlane did not start and show its ready message");
    QThread::msleep(2000);
    std::vector<std::tuple<std::string, double, double>> memory = {
        {"CopyQ after start", copyqPss, copyqPrivate},
        {"morphlane after start", pssMiB(program.pid()), privateMiB(program.pid())}};
    std::vector<Row> rows;
    rows.push_back(measure("hidden, after start", program.pid(), idleSeconds));

    // Each framed window: shown by its switch, measured, closed by the window manager (Alt+F4).
    const std::vector<std::pair<std::string, QString>> framed = {{"drop window shown", QStringLiteral("--window")},
                                                                 {"settings shown", QStringLiteral("--settings")}};
    for (const auto& [label, option] : framed) {
        program.request({option});
        if (!waitUntil([&] { return program.framedWindow() != 0; }))
            return fail("a window did not show");
        QThread::msleep(1000);
        rows.push_back(measure(label, program.pid(), idleSeconds, program.framedWindow()));
        key("alt+F4");
        if (!waitUntil([&] { return program.framedWindow() == 0; }))
            return fail("a window did not close");
    }

    // The ring over a picture, shown and still, then shown and closed 20 times.
    program.request({picture});
    if (!waitUntil([&] { return program.panel() != 0; }))
        return fail("the ring did not show");
    QThread::msleep(1500);
    rows.push_back(measure("ring shown and still", program.pid(), idleSeconds, program.panel()));
    key("Escape");
    if (!waitUntil([&] { return program.panel() == 0; }))
        return fail("the ring did not close");
    for (int i = 1; i < 20; ++i) {
        program.request({picture});
        if (!waitUntil([&] { return program.panel() != 0; }))
            return fail("the ring did not show");
        QThread::msleep(300);
        key("Escape");
        if (!waitUntil([&] { return program.panel() == 0; }))
            return fail("the ring did not close");
    }
    QThread::msleep(2000);
    memory.emplace_back("morphlane after 20 ring showings", pssMiB(program.pid()), privateMiB(program.pid()));

    // The guide, shown from its switch.
    program.request({QStringLiteral("--welcome")});
    if (!waitUntil([&] { return program.framedWindow() != 0; }))
        return fail("the guide did not show");
    QThread::msleep(1000);
    rows.push_back(measure("guide shown", program.pid(), idleSeconds, program.framedWindow()));
    key("alt+F4");
    if (!waitUntil([&] { return program.framedWindow() == 0; }))
        return fail("the guide did not close");
    QThread::msleep(3000);
    memory.emplace_back("morphlane after every window shown and closed", pssMiB(program.pid()),
                        privateMiB(program.pid()));
    rows.push_back(measure("hidden, after every window was closed", program.pid(), idleSeconds));

    std::printf(
        "| idle memory | PSS (MiB) | ratio to CopyQ | private (MiB) | ratio to CopyQ |\n|---|---|---|---|---|\n");
    for (const auto& [label, pss, own] : memory)
        std::printf("| %s | %.1f | %.2f | %.1f | %.2f |\n", label.c_str(), pss, pss / copyqPss, own,
                    own / copyqPrivate);
    std::printf("\n| over %d s | processor (%% of one core) | wake-ups per second | repaints per second | load |\n"
                "|---|---|---|---|---|\n",
                idleSeconds);
    for (const Row& row : rows)
        std::printf("| %s | %.2f | %.1f | %s | %.1f |\n", row.label.c_str(), row.cpuPercent, row.wakeups,
                    row.repaints ? std::to_string(int(*row.repaints + 0.5)).c_str() : "–", row.load);
    program.stop();
    tray.terminate();
    tray.waitForFinished(5000);
    return 0;
}
