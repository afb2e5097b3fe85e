#!/bin/sh
# Installs what is needed, builds Morphlane and runs every test (GUI tests under Xvfb).
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test
scripts/check-format.sh

BUILD_DIR="${MORPHLANE_BUILD_DIR:-build}"
JOBS="$(nproc)"
# Line tables only (-g1): a crash's backtrace still names files, lines and functions, and the build spends a fifth
# less time writing debug information the tests never read.
FLAGS="-O2 -g1 -DNDEBUG"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORPHLANE_BUILD_TESTS=ON -DMORPHLANE_BUILD_BENCH=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FLAGS"
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
