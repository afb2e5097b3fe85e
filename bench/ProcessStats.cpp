#include "ProcessStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace morphlane::bench {

Usage usage(long long pid)
{
    Usage result;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    if (line.empty())
        return result;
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
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                result.switches[task.path().filename().string()] += std::stoll(line.substr(line.find(':') + 1));
    }
    return result;
}

long long switchesBetween(const Usage& before, const Usage& after)
{
    long long total = 0;
    for (const auto& [thread, count] : after.switches) {
        const auto earlier = before.switches.find(thread);
        total += count - (earlier == before.switches.end() ? 0 : earlier->second);
    }
    return total;
}

double pssMiB(long long pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0)
            return std::stod(line.substr(4)) / 1024.0;
    return 0;
}

double privateMiB(long long pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    double kib = 0;
    while (std::getline(rollup, line))
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            kib += std::stod(line.substr(line.find(':') + 1));
    return kib / 1024.0;
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

} // namespace morphlane::bench
