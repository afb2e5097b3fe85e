#include "Bench.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace morphlane::bench {

std::vector<Benchmark>& benchmarks()
{
    static std::vector<Benchmark> all;
    return all;
}

bool registerBenchmark(Benchmark benchmark)
{
    benchmarks().push_back(std::move(benchmark));
    return true;
}

double bestOf(int repeats, const std::function<void()>& work, const std::function<void()>& prepare)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return in ? load : -1;
}

std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void runTool(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

bool haveTool(const std::string& program)
{
    return std::system(("command -v " + quote(program) + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace morphlane::bench
