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

    std::printf("| work | peer | Morphlane (s) | peer (s) | ratio |\n|---|---|---|---|---|\n");
    int status = 0;
    for (const Benchmark& benchmark : benchmarks()) {
        if (!names.isEmpty() && !names.contains(QString::fromStdString(benchmark.name)))
            continue;
        const fs::path dir = root / benchmark.name;
        fs::create_directories(dir);
        try {
            for (const Row& row : benchmark.run(dir)) {
                if (row.theirs > 0)
                    std::printf("| %s | %s | %.3f | %.3f | %.2f× |\n", row.work.c_str(), row.peer.c_str(), row.ours,
                                row.theirs, row.ours / row.theirs);
                else if (row.theirs < 0)
                    std::printf("| %s | %s | %.3f | — | |\n", row.work.c_str(), row.peer.c_str(), row.ours);
                else
                    std::printf("| %s | %s | %.3f | not installed | |\n", row.work.c_str(), row.peer.c_str(), row.ours);
                std::fflush(stdout);
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", benchmark.name.c_str(), error.what());
            status = 1;
        }
        fs::remove_all(dir);
    }
    fs::remove_all(root);
    return status;
}
