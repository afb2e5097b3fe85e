#pragma once
// Wall time and peak memory of work done in a child process of its own, so that both are the work's alone.

#include "Bench.h"

#include <functional>
#include <string>
#include <vector>

namespace morphlane::bench {

struct Measure {
    double seconds = 0;
    double peakMiB = 0; // the child's peak resident memory
    bool ok = false;
};

/// Runs `work` in a forked child (an exception fails it).
Measure inChild(const std::function<void()>& work);

/// Runs a program (no shell) with `arguments`, argv[0] first, its output thrown away.
Measure program(const std::vector<std::string>& arguments);

/// The fastest of `runs` runs; the peak memory is the largest seen. Stops at the first failed run.
Measure best(int runs, const std::function<Measure()>& once);

/// A table row of the two times against ffmpeg, the peak memory of both added to the work's text. Throws when
/// either side failed.
Row row(const std::string& work, const std::string& peer, const Measure& ours, const Measure& theirs);

} // namespace morphlane::bench
