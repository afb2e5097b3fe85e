#pragma once
// A tiny benchmark registry: each file registers its runs; main runs them all or those named on the command line.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morphlane::bench {

/// One row of the result table: our time against the peer's for the same work.
struct Row {
    std::string work;
    std::string peer;
    double ours = 0;      // seconds
    double theirs = 0;    // seconds; 0 when the peer is not installed, below 0 when there is none (`peer` then
                          // says what came out)
    double oursMiB = 0;   // peak resident memory of a run measured as a process of its own; 0 when not measured
    double theirsMiB = 0; // likewise, the peer's
    double load = -1;     // the machine's load average over the last minute when the row was measured
};

/// The load average over the last minute (/proc/loadavg), or -1.
double loadAverage();

/// A group of measurements; `run` gets its own empty folder and returns its rows.
struct Benchmark {
    std::string name;
    std::function<std::vector<Row>(const std::filesystem::path& workDir)> run;
};

/// Adds a benchmark; call from a static initialiser. Returns true.
bool registerBenchmark(Benchmark benchmark);

/// Every registered benchmark.
std::vector<Benchmark>& benchmarks();

/// The best wall-clock time of `repeats` runs of `work`, in seconds; `prepare` runs untimed before each.
double bestOf(int repeats, const std::function<void()>& work, const std::function<void()>& prepare = {});

/// Runs a shell command (output discarded); throws std::runtime_error when it fails.
void runTool(const std::string& command);

/// Whether a program is on PATH.
bool haveTool(const std::string& program);

/// Quotes one argument for the shell.
std::string quote(const std::string& text);

/// `morphlane_bench images [--dir D] [--runs N]`: image work against the vips CLI and ImageMagick, every run a
/// separate process, with wall clock and peak memory. Takes its own options, so main dispatches it by name.
int imageBench(const std::vector<std::string>& args);

} // namespace morphlane::bench
