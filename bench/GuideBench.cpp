// Processor time of the real morphlane program while its welcome guide is shown, one step at a time, and how often
// the window's pixels change on screen. Each step runs in a new process with a fresh home, started with
// "--welcome --onboarding-step=N" beside an XEmbed tray (trayer), so nothing but the guide is on screen. The
// frame rate is counted by the X server: one damage report per batch of drawing the program sends to the guide's
// window (XDamage, "non-empty" level, re-armed after each report). Run through tests/platform/run-under-x11.sh
// (see bench/README.md).
#include "EventLoopWait.h"
#include "PanelProbe.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace morphlane;
using test::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // utime and stime are the 14th and 15th fields of the line.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stoll(field);
        if (i == 15)
            break;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

struct Row {
    const char* step;
    QStringList arguments;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-MORPHLANE [SECONDS [STEP...]]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    // The steps named after the seconds (as in the table's first column), or all of them.
    QStringList only;
    for (int i = 3; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);

    test::PanelProbe probe;
    auto* display = static_cast<Display*>(probe.display());
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no damage extension\n");
        return 1;
    }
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

    const std::vector<Row> rows{
        {"hello", {QStringLiteral("--onboarding-step=0")}},
        {"problem", {QStringLiteral("--onboarding-step=1")}},
        {"try it, keys", {QStringLiteral("--onboarding-step=2")}},
        {"try it, ring open", {QStringLiteral("--onboarding-step=2"), QStringLiteral("--practice=open")}},
        {"permissions", {QStringLiteral("--onboarding-step=3")}},
        {"finale", {QStringLiteral("--onboarding-step=4")}},
    };
    std::printf("| guide shown %d s | processor (%% of one core) | frames on screen per second | load |\n", seconds);
    std::printf("|---|---|---|---|\n");
    for (const Row& row : rows) {
        if (!only.isEmpty() && !only.contains(QLatin1String(row.step)))
            continue;
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProgram(path);
        program.setArguments(QStringList{QStringLiteral("--welcome")} + row.arguments);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start();
        unsigned long guide = 0;
        const bool shown = waitUntil(
            [&] {
                for (const test::ProbedWindow& window : probe.windowsOf(program.processId()))
                    if (!window.overrideRedirect && window.geometry.size() == QSize(720, 520))
                        guide = window.id;
                return guide != 0;
            },
            30000);
        if (!shown) {
            std::fprintf(stderr, "the guide did not open (%s)\n", row.step);
            return 1;
        }
        // The opening animations run first; what is measured is the scene as a user sits before it.
        QThread::sleep(2);
        const Damage damage = XDamageCreate(display, guide, XDamageReportNonEmpty);
        XSync(display, False);
        const double loadBefore = loadAverage();
        const double before = cpuSeconds(program.processId());
        const auto start = Clock::now();
        long long frames = 0;
        while (Clock::now() - start < std::chrono::seconds(seconds)) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damageEvent + XDamageNotify) {
                    ++frames;
                    XDamageSubtract(display, damage, None, None);
                }
            }
            QThread::usleep(2000);
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double used = cpuSeconds(program.processId()) - before;
        XDamageDestroy(display, damage);
        XSync(display, False);
        std::printf("| %s | %.1f | %.1f | %.1f |\n", row.step, 100 * used / elapsed,
                    static_cast<double>(frames) / elapsed, (loadBefore + loadAverage()) / 2);
        std::fflush(stdout);
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished(5000);
    }
    return 0;
}
