#pragma once

// What the kernel counts for a whole process, read from /proc, for the benchmarks that watch a running program.
#include <map>
#include <string>

namespace morphlane::bench {

/// Processor time of all of a process's threads, and for each thread how often it was switched out (each wake-up
/// of an idle thread ends in one).
struct Usage {
    double cpuSeconds = 0;
    std::map<std::string, long long> switches;
};

Usage usage(long long pid);

/// Switches between two readings, over the threads there at the second (threads come and go; one that ended took
/// its count with it).
long long switchesBetween(const Usage& before, const Usage& after);

/// The process's proportional set size in MiB (/proc/PID/smaps_rollup): its private pages, and each shared page
/// divided by the number of processes that map it.
double pssMiB(long long pid);

/// The process's private memory in MiB (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup): what it alone
/// maps, whoever else maps the same libraries.
double privateMiB(long long pid);

/// The one-minute load average.
double loadAverage();

} // namespace morphlane::bench
