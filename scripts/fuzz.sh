#!/bin/bash
# Builds the fuzz targets of fuzz/ with clang (in build-fuzz/) and runs each for a given time or number of
# executions. Installs clang and its fuzzer runtime when they are missing.
#
#   scripts/fuzz.sh [-t SECONDS] [-n RUNS] [-p PARALLEL] [-k] [TARGET...]
#
#   -t SECONDS   stop each target after this long (default 60; 0 = no time limit)
#   -n RUNS      stop each target after this many executions (default: no limit)
#   -p PARALLEL  run this many targets at once, one process (one core) each (default 1)
#   -k           keep going past slow inputs and memory blow-ups (libFuzzer's fork mode, for long runs on a
#                busy machine, where a 2 s limit on wall-clock time also catches inputs that were only
#                starved); a crash still stops the target
#   TARGET       rtf docx odt doc markdown webarchive shortcut urilist instance (default: all)
#
# Each target reads its seeds from fuzz/corpus/TARGET/ and keeps what it learns in build-fuzz/corpus/TARGET/.
# A crash, an input slower than 2 s or one needing more than 2 GB is written to build-fuzz/findings/TARGET/;
# the output is in build-fuzz/logs/TARGET.log, ending with libFuzzer's final statistics. The script exits
# non-zero when any target found something.
set -eu
cd "$(dirname "$0")/.."

ALL_TARGETS="rtf docx odt doc markdown webarchive shortcut urilist instance"
SECONDS_EACH=60
RUNS=-1
PARALLEL=1
KEEP_GOING=()
while getopts "t:n:p:k" option; do
    case "$option" in
    t) SECONDS_EACH="$OPTARG" ;;
    n) RUNS="$OPTARG" ;;
    p) PARALLEL="$OPTARG" ;;
    k) KEEP_GOING=(-fork=1 -ignore_timeouts=1 -ignore_ooms=1 -ignore_crashes=0) ;;
    *) sed -n '5,14p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
TARGETS="${*:-$ALL_TARGETS}"

missing=""
command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing libclang-rt-14-dev"
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "fuzz: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORPHLANE_BUILD_FUZZERS=ON -DMORPHLANE_BUILD_TESTS=OFF -DMORPHLANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "${FUZZ_BUILD_JOBS:-4}"

# Leaks inside the libraries the parsers use are not findings (see the file).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

run_target() {
    local target="$1"
    local dict=()
    [ -f "fuzz/dict/$target.dict" ] && dict=("-dict=fuzz/dict/$target.dict")
    mkdir -p "$BUILD/corpus/$target" "$BUILD/findings/$target" "$BUILD/logs"
    "$BUILD/fuzz/fuzz_$target" -timeout=2 -rss_limit_mb=2048 -max_total_time="$SECONDS_EACH" -runs="$RUNS" \
        -print_final_stats=1 -artifact_prefix="$BUILD/findings/$target/" "${KEEP_GOING[@]}" "${dict[@]}" \
        "$BUILD/corpus/$target" "fuzz/corpus/$target" >"$BUILD/logs/$target.log" 2>&1
}

failed=0
running=0
for target in $TARGETS; do
    if [ ! -x "$BUILD/fuzz/fuzz_$target" ]; then
        echo "fuzz: no target $target (one of: $ALL_TARGETS)" >&2
        exit 2
    fi
    echo "fuzz: $target → $BUILD/logs/$target.log"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$PARALLEL" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done

for target in $TARGETS; do
    # The final statistics; in fork mode the last status line, which counts every job's executions.
    runs="$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$BUILD/logs/$target.log" | tail -n 1)"
    [ -n "$runs" ] || runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$target.log" | tail -n 1)"
    if [ -n "$(ls -A "$BUILD/findings/$target")" ]; then
        echo "fuzz: $target: FOUND SOMETHING after ${runs:-?} executions, see $BUILD/findings/$target/"
    else
        echo "fuzz: $target: ${runs:-?} executions, nothing found"
    fi
done
exit "$failed"
