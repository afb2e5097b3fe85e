#pragma once
// Wall time and peak memory of a program run as a process of its own, the engine's side included: the engine's
// work runs in small driver programs built beside morphlane_bench (ImageEngine.cpp, MediaEngine.cpp).

#include "Bench.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace morphlane::bench {

struct Measure {
    double seconds = 0; // wall clock
    double peakMiB = 0; // the process's peak resident memory
    int status = -1;    // its exit status (-1 when it did not run or exit normally)
    bool ok() const { return status == 0; }
};

/// Runs `command` (its first word searched on PATH) with its output discarded and measures that one process.
/// It is started by GNU time from GNU time's own small process: a process forked from this (large) program
/// would count this program's resident pages in its peak, as Linux carries the peak across fork and exec.
Measure measure(const std::vector<std::string>& command);

/// The path of a program built beside this one.
std::string besideThisProgram(const std::string& name);

/// The fastest of `runs` runs; the peak memory is the largest seen. Stops at the first failed run.
Measure best(int runs, const std::function<Measure()>& once);

/// The fastest of `runs` runs of each side, the two sides taking turns (ours, theirs, ours, …) so that both see
/// the same load; peak memory is the largest of each side. Stops a side at its first failed run.
std::pair<Measure, Measure> sideBySide(int runs, const std::function<Measure()>& ours,
                                       const std::function<Measure()>& theirs);

/// A table row of the two times and peak memories, with the load average now. Throws when either side failed.
Row row(const std::string& work, const std::string& peer, const Measure& ours, const Measure& theirs);

} // namespace morphlane::bench
