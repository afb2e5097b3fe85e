#include "platform/LatencyTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace morphlane::LatencyTrace {

namespace {

int traceFile()
{
    static const int fd = [] {
        const char* path = std::getenv("MORPHLANE_LATENCY_TRACE");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

} // namespace

bool enabled()
{
    return traceFile() >= 0;
}

void mark(const char* what)
{
    const int fd = traceFile();
    if (fd < 0)
        return;
    const auto now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%.3f %s\n", now.count(), what);
    if (length <= 0)
        return;
    // A mark that cannot be written is lost; the trace is for measuring only.
    if (::write(fd, line, static_cast<std::size_t>(length)) < 0)
        return;
}

} // namespace morphlane::LatencyTrace
