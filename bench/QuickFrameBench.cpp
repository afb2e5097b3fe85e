// Processor time of the quick panel's own work from the file list to its first frame, in-process: the files
// expanded, the model loaded and the panel shown until its first frame has been painted and sent, for one and for
// 50 selected JPEG photos, the panel resident between showings as in the program. Runs on any Qt platform: offscreen
// for the drawing alone, or on an X server (tests/platform/run-under-x11.sh) for the real backing store.
#include "QuickPanel.h"
#include "engine/FileItem.h"
#include "quick/QuickConvertController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace morphlane;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Voluntary context switches of the calling thread: each is a wait (for another thread, the server, a lock).
long threadWaits()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double worst(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::vector<fs::path> makePhotos(const fs::path& folder, int count)
{
    // As morphlane_quick_bench: solid photos of 1600 × 1200.
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    std::vector<fs::path> photos;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo %02d.jpg", i);
        photos.push_back(folder / name);
        image.save(QString::fromStdString(photos.back().string()), "JPEG");
    }
    return photos;
}

// The wall time of each exposure's handling (the first frame painted and sent) from the latency trace's marks.
std::vector<double> paintTimes(const QString& trace, std::size_t from)
{
    QFile file(trace);
    std::vector<double> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    double begun = -1;
    bool first = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int space = line.indexOf(' ');
        if (space < 0)
            continue;
        const double at = line.left(space).toDouble();
        const QByteArray what = line.mid(space + 1);
        // The first exposure after each showing began.
        if (what == "present: begins")
            first = true;
        else if (what == "panel: expose begins" && first)
            begun = at;
        else if (what == "panel: exposed (painted and flushed)" && begun >= 0) {
            times.push_back(at - begun);
            begun = -1;
            first = false;
        }
    }
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(std::min(from, times.size())));
    return times;
}

struct Sample {
    double loadCpu = 0;  // files expanded and the model loaded (a second model, the same work)
    double frameCpu = 0; // the whole showing on the GUI thread: list to first frame
    double frameWall = 0;
    double otherThreads = 0; // processor time of the other threads meanwhile
    double waits = 0;        // voluntary context switches of the GUI thread meanwhile
};

Sample showOnce(QuickConvertController& controller, QuickConvertModel& loadOnly, const std::vector<fs::path>& files)
{
    Sample sample;
    double t0 = threadCpuMs();
    std::vector<fs::path> expanded;
    for (const fs::path& file : files) {
        auto more = FileItem::expand(file);
        expanded.insert(expanded.end(), more.begin(), more.end());
    }
    loadOnly.load(expanded);
    sample.loadCpu = threadCpuMs() - t0;

    auto* panel = static_cast<QuickPanel*>(controller.panel());
    const double process0 = processCpuMs();
    const long waits0 = threadWaits();
    QElapsedTimer wall;
    wall.start();
    t0 = threadCpuMs();
    controller.show(files);
    panel = static_cast<QuickPanel*>(controller.panel());
    // The first frame is painted and sent while the window's exposure is handled.
    while (!panel->hasShownFirstFrame())
        QApplication::processEvents(QEventLoop::AllEvents);
    sample.frameCpu = threadCpuMs() - t0;
    sample.frameWall = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    sample.otherThreads = processCpuMs() - process0 - sample.frameCpu;
    sample.waits = static_cast<double>(threadWaits() - waits0);

    // Opened and faded in as a user sees it, then closed until hidden.
    waitFor([] { return false; }, 400);
    controller.close();
    waitFor([panel] { return !panel->isVisible(); }, 5000);
    waitFor([] { return false; }, 100);
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // The program's own marks time the exposure's handling.
    const QString trace = home.filePath(QStringLiteral("trace"));
    qputenv("MORPHLANE_LATENCY_TRACE", trace.toLocal8Bit());
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const fs::path folder = home.path().toStdString();
    const std::vector<fs::path> photos = makePhotos(folder, 50);

    QuickConvertController::Environment environment;
    environment.trusted = [] { return true; };
    environment.onboardingComplete = [] { return true; };
    QuickConvertController controller(environment);
    QuickConvertModel loadOnly;

    if (argc > 2 && std::string(argv[2]) == "load") {
        // The files expanded and the model loaded alone, many times over: the panel's model without its views.
        std::printf("| case | files expanded and model loaded: CPU ms median / mean over %d loads |\n|---|---|\n",
                    turns);
        for (const auto& [name, files] :
             {std::pair{"1 photo", std::vector{photos.front()}}, std::pair{"50 photos", photos}}) {
            std::vector<double> cpu;
            for (int i = 0; i < turns; ++i) {
                const double t0 = threadCpuMs();
                std::vector<fs::path> expanded;
                for (const fs::path& file : files) {
                    auto more = FileItem::expand(file);
                    expanded.insert(expanded.end(), more.begin(), more.end());
                }
                loadOnly.load(expanded);
                cpu.push_back(threadCpuMs() - t0);
                QApplication::processEvents();
            }
            double sum = 0;
            for (double c : cpu)
                sum += c;
            std::printf("| %s | %.3f / %.3f |\n", name, median(cpu), sum / static_cast<double>(cpu.size()));
        }
        return 0;
    }
    std::printf("platform %s, %d showings per case after one warm-up\n",
                QApplication::platformName().toUtf8().constData(), turns);
    std::printf(
        "| case | load: CPU ms median / worst | list to first frame: GUI CPU ms median / worst | wall ms median | "
        "other threads CPU ms median | GUI thread waits median | paint and send: wall ms median / worst |\n"
        "|---|---|---|---|---|---|---|\n");
    const std::vector<std::pair<const char*, std::vector<fs::path>>> cases = {
        {"1 photo", {photos.front()}},
        {"50 photos", photos},
    };
    for (const auto& [name, files] : cases) {
        showOnce(controller, loadOnly, files);
        const std::size_t paintsBefore = paintTimes(trace, 0).size();
        std::vector<double> load, cpu, wall, others, waits;
        for (int i = 0; i < turns; ++i) {
            const Sample s = showOnce(controller, loadOnly, files);
            load.push_back(s.loadCpu);
            cpu.push_back(s.frameCpu);
            wall.push_back(s.frameWall);
            others.push_back(s.otherThreads);
            waits.push_back(s.waits);
        }
        const std::vector<double> paints = paintTimes(trace, paintsBefore);
        std::printf("| %s | %.2f / %.2f | %.2f / %.2f | %.2f | %.2f | %.0f | %.2f / %.2f |\n", name, median(load),
                    worst(load), median(cpu), worst(cpu), median(wall), median(others), median(waits),
                    paints.empty() ? 0.0 : median(paints), paints.empty() ? 0.0 : worst(paints));
        std::fflush(stdout);
    }
    return 0;
}
