#include "Measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace morphlane::bench {

Measure measure(const std::vector<std::string>& command)
{
    const std::string report =
        (std::filesystem::temp_directory_path() / ("morphlane-bench-time-" + std::to_string(::getpid()))).string();
    std::vector<std::string> argv = {"/usr/bin/time", "-f", "%e %M", "-o", report};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    Measure m;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (child < 0)
        return m;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(report);
    std::string line, last;
    while (std::getline(in, line)) // GNU time writes a "Command exited…" line first when the status is not 0
        last = line;
    std::istringstream fields(last);
    double elapsed = 0; // only to 1/100 s; the clock above is finer
    long peakKiB = 0;
    fields >> elapsed >> peakKiB;
    m.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    std::filesystem::remove(report);
    return m;
}

std::string besideThisProgram(const std::string& name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

Measure best(int runs, const std::function<Measure()>& once)
{
    Measure result;
    for (int i = 0; i < runs; ++i) {
        const Measure measure = once();
        if (!measure.ok())
            return measure;
        const double peak = std::max(result.peakMiB, measure.peakMiB);
        if (!result.ok() || measure.seconds < result.seconds)
            result = measure;
        result.peakMiB = peak;
    }
    return result;
}

std::pair<Measure, Measure> sideBySide(int runs, const std::function<Measure()>& ours,
                                       const std::function<Measure()>& theirs)
{
    Measure best[2];
    bool failed[2] = {false, false};
    const std::function<Measure()>* sides[2] = {&ours, &theirs};
    for (int i = 0; i < runs; ++i) {
        for (int side = 0; side < 2; ++side) {
            if (failed[side])
                continue;
            const Measure measure = (*sides[side])();
            if (!measure.ok()) {
                best[side] = measure;
                failed[side] = true;
                continue;
            }
            const double peak = std::max(best[side].peakMiB, measure.peakMiB);
            if (!best[side].ok() || measure.seconds < best[side].seconds)
                best[side] = measure;
            best[side].peakMiB = peak;
        }
    }
    return {best[0], best[1]};
}

Row row(const std::string& work, const std::string& peer, const Measure& ours, const Measure& theirs)
{
    if (!ours.ok())
        throw std::runtime_error("the engine failed: " + work);
    if (!theirs.ok())
        throw std::runtime_error("the peer failed: " + peer);
    Row result{work, peer, ours.seconds, theirs.seconds, ours.peakMiB, theirs.peakMiB, loadAverage()};
    return result;
}

} // namespace morphlane::bench
