#!/usr/bin/env python3
"""Where the time of the quick panel's taps goes, from a trace written with MORPHLANE_LATENCY_TRACE=FILE while
morphlane_quick_bench ran (both the benchmark and the program append to FILE).

Each tap runs from the benchmark's "last modifier released" to its "panel on the screen"; the taps that showed the
ring are split into the benchmark's four cases (1 and 50 files, without and with xcompmgr, each with its warm-up
tap). For every mark: the median time since the release, and the median and worst step from the mark before it.
"""
import statistics
import sys

CASES = ["1 file", "50 files", "1 file, xcompmgr", "50 files, xcompmgr"]


def taps(path):
    marks = sorted((float(t), what.strip()) for t, what in (line.split(" ", 1) for line in open(path) if line.strip()))
    found, tap = [], None
    for t, what in marks:
        if what == "bench: last modifier released":
            tap = {"start": t, "order": [], "at": {}}
        elif tap is not None:
            if what not in tap["at"]:
                tap["at"][what] = t - tap["start"]
                tap["order"].append(what)
            if what == "bench: panel on the screen":
                found.append(tap)
                tap = None
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: latency-trace.py TRACE-FILE")
    ring = [tap for tap in taps(sys.argv[1]) if "show: model loaded" in tap["at"]]
    per_case = len(ring) // len(CASES)
    for number, name in enumerate(CASES):
        group = ring[number * per_case:(number + 1) * per_case]
        if not group:
            continue
        print(f"{name} ({len(group)} taps): ms since the release, median; step from the mark before, median / worst")
        names = {what for tap in group for what in tap["order"]}
        order = sorted(names, key=lambda what: statistics.median(tap["at"][what] for tap in group if what in tap["at"]))
        before = None
        for what in order:
            at = [tap["at"][what] for tap in group if what in tap["at"]]
            steps = [tap["at"][what] - tap["at"][before] for tap in group
                     if before and what in tap["at"] and before in tap["at"]] or at
            print(f"  {statistics.median(at):7.1f}  {statistics.median(steps):6.1f} / {max(steps):6.1f}  {what}")
            before = what
        print()


if __name__ == "__main__":
    main()
