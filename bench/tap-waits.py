#!/usr/bin/env python3
"""Counts the waits of morphlane's GUI thread per tap, from an strace log of the program taken while
morphlane_quick_bench ran with MORPHLANE_LATENCY_TRACE set (the latency trace's marks are the program's writes to
its file, so they show in the log between the system calls):

    strace -f -tt -yy -e trace=poll,ppoll,recvmsg,sendmsg,writev,write,read,futex -o LOG -p PID

A round trip on the program's own Xlib connection is a poll of that socket alone without a time-out; a wait for Qt's
connection is the GUI thread waiting on a condition (Qt's xcb reader thread passes the reply on) or polling Qt's
socket alone. Turns of the event loop are its polls of several descriptors. Per step of the taps that showed the
ring: the median of each count, and the range of the round trips (both kinds) over the taps.
"""
import collections
import re
import statistics
import sys

STEPS = [("tap seen", "fetch: copy shortcut sent"),
         ("fetch: copy shortcut sent", "fetch: owner changed (XFixes)"),
         ("fetch: owner changed (XFixes)", "fetch: list read"),
         ("fetch: list read", "panel: exposed (painted and flushed)"),
         ("panel: exposed (painted and flushed)", "panel: keyboard grabbed")]
MARKS = {name for step in STEPS for name in step}


def gui_thread_lines(path):
    lines, gui = [], None
    for line in open(path, errors="replace"):
        match = re.match(r"(\d+)\s+\S+ (.*)", line)
        if not match:
            continue
        pid, rest = int(match.group(1)), match.group(2)
        if gui is None and "tap seen" in rest:
            gui = pid
        lines.append((pid, rest))
    return [rest for pid, rest in lines if pid == gui]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tap-waits.py STRACE-LOG")
    calls = gui_thread_lines(sys.argv[1])
    # Our Xlib socket: the one the key map is asked on (QueryKeymap, opcode 44).
    xlib = next(re.match(r"writev\((\d+)", c).group(1) for c in calls
                if re.match(r'writev\(\d+<.*?>, \[\{iov_base=",\\[01]\\1\\0", iov_len=4\}', c))
    taps, tap, loop_turn = [], None, 0
    for index, call in enumerate(calls):
        if call.startswith("poll([") and call.count("fd=") > 2:
            loop_turn = index
        mark = re.search(r'write\(\d+<[^>]*>, "[\d.]+ ([^"]*?)(\\n)?"', call)
        if not mark:
            continue
        text = mark.group(1)
        if text.startswith("tap seen"):
            tap = {"start": loop_turn, "at": {}}
            taps.append(tap)
        if tap is not None:
            for name in MARKS:
                # strace shortens long strings: a mark matches by its beginning.
                if name.startswith(text.rstrip(".")) and name not in tap["at"]:
                    tap["at"][name] = index

    def count(first, last):
        xlib_trips = qt_waits = turns = 0
        for call in calls[first:last]:
            if call.startswith(f"poll([{{fd={xlib}<") and "events=POLLIN}], 1, -1" in call:
                xlib_trips += 1
            elif "FUTEX_WAIT_BITSET_PRIVATE|FUTEX_CLOCK_REALTIME" in call or (
                    call.startswith("poll([{fd=") and "events=POLLIN}], 1, -1" in call):
                qt_waits += 1
            elif call.startswith("poll([") and call.count("fd=") > 2:
                turns += 1
        return xlib_trips, qt_waits, turns

    ring = [t for t in taps if "fetch: list read" in t["at"] and "panel: exposed (painted and flushed)" in t["at"]]
    steps = collections.OrderedDict()
    for t in ring:
        steps.setdefault("before the tap is seen", []).append(count(t["start"], t["at"]["tap seen"]))
        for first, last in STEPS:
            if first in t["at"] and last in t["at"]:
                steps.setdefault(f"{first} -> {last}", []).append(count(t["at"][first], t["at"][last]))
    print(f"{len(ring)} taps that showed the ring; median Xlib round trips, Qt waits, event-loop turns; range of "
          "round trips")
    for name, counts in steps.items():
        medians = [statistics.median(c[k] for c in counts) for k in range(3)]
        trips = [c[0] + c[1] for c in counts]
        print(f"  {medians[0]:4.1f} {medians[1]:4.1f} {medians[2]:5.1f}   {min(trips)}-{max(trips)}  {name}")


if __name__ == "__main__":
    main()
