#include "Bench.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace morphlane::bench {

Measurement measure(const std::vector<std::string>& command)
{
    // GNU time starts the command from its own small process: a child forked from this (large) program would
    // carry this program's resident size into its peak.
    const std::string report =
        (std::filesystem::temp_directory_path() / ("morphlane-bench-time-" + std::to_string(::getpid()))).string();
    std::vector<std::string> argv = {"/usr/bin/time", "-f", "%e %M", "-o", report};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    Measurement m;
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
    fields >> elapsed >> m.peakKiB;
    std::filesystem::remove(report);
    return m;
}

std::string selfExecutable()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace morphlane::bench
