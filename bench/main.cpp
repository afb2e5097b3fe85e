// Benchmarks of the engine against the command-line tools that do the same work. See bench/README.md.
// Usage: morphlane_bench [name …]   (no name: every benchmark)
#include "Bench.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane::bench;

namespace {

std::string figure(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printRow(const Row& row)
{
    std::string theirs = "not installed", ratio;
    if (row.theirs > 0) {
        theirs = figure("%.3f", row.theirs);
        ratio = figure("%.2f×", row.ours / row.theirs);
    } else if (row.theirs < 0) {
        theirs = "—";
    }
    std::string memory;
    if (row.oursMiB > 0)
        memory = figure("%.0f", row.oursMiB) + " / " + (row.theirsMiB > 0 ? figure("%.0f", row.theirsMiB) : "—");
    const double load = row.load >= 0 ? row.load : loadAverage();
    std::printf("| %s | %s | %.3f | %s | %s | %s | %.1f |\n", row.work.c_str(), row.peer.c_str(), row.ours,
                theirs.c_str(), ratio.c_str(), memory.c_str(), load);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Commands with options of their own, measured in child processes.
    if (argc >= 2 && std::string(argv[1]) == "images")
        return imageBench(std::vector<std::string>(argv + 2, argv + argc));

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QStringList names = app.arguments().mid(1);

    std::string pattern = (fs::temp_directory_path() / "morphlane-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;

    std::printf("| work | peer | Morphlane (s) | peer (s) | ratio | peak memory, MiB (Morphlane / peer) | load |\n"
                "|---|---|---|---|---|---|---|\n");
    int status = 0;
    for (const Benchmark& benchmark : benchmarks()) {
        if (!names.isEmpty() && !names.contains(QString::fromStdString(benchmark.name)))
            continue;
        const fs::path dir = root / benchmark.name;
        fs::create_directories(dir);
        try {
            for (const Row& row : benchmark.run(dir))
                printRow(row);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", benchmark.name.c_str(), error.what());
            status = 1;
        }
        fs::remove_all(dir);
    }
    fs::remove_all(root);
    return status;
}
