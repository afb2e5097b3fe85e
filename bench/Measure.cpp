#include "Measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace morphlane::bench {
namespace {

Measure finish(pid_t child, std::chrono::steady_clock::time_point started)
{
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return {};
    Measure measure;
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    measure.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

} // namespace

Measure inChild(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        try {
            work();
            ::_exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "morphlane: %s\n", error.what());
            ::_exit(1);
        }
    }
    return finish(child, started);
}

Measure program(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int result = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return {};
    return finish(child, started);
}

Measure best(int runs, const std::function<Measure()>& once)
{
    Measure result;
    for (int i = 0; i < runs; ++i) {
        const Measure measure = once();
        if (!measure.ok)
            return measure;
        const double peak = std::max(result.peakMiB, measure.peakMiB);
        if (!result.ok || measure.seconds < result.seconds)
            result = measure;
        result.peakMiB = peak;
    }
    return result;
}

Row row(const std::string& work, const std::string& peer, const Measure& ours, const Measure& theirs)
{
    if (!ours.ok)
        throw std::runtime_error("the engine failed: " + work);
    if (!theirs.ok)
        throw std::runtime_error("ffmpeg failed: " + peer);
    char memory[96];
    std::snprintf(memory, sizeof memory, " (peak memory %.0f MiB; ffmpeg %.0f MiB)", ours.peakMiB, theirs.peakMiB);
    return {work + memory, peer, ours.seconds, theirs.seconds};
}

} // namespace morphlane::bench
