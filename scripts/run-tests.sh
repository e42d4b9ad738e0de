#!/usr/bin/env bash
# Runs every test of a built test tree with a private home, and builds the benchmarks beside them
# at the lowest priority: most tests wait on the board's timers, and the benchmarks' compiles take
# the processor time those waits leave idle.
#   scripts/run-tests.sh BUILD_DIR JOBS
set -uo pipefail
build_dir=$(cd "$1" && pwd)
jobs=$2

test_home=$build_dir/test-home
rm -rf "$test_home" && mkdir -p "$test_home/config" "$test_home/runtime" && chmod 700 "$test_home/runtime"

nice -n 19 cmake --build "$build_dir" -j "$jobs" --target benchmarks >"$build_dir/benchmarks.log" 2>&1 &
benchmarks=$!

(cd "$build_dir" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$test_home/config \
    XDG_RUNTIME_DIR=$test_home/runtime HOME=$test_home ctest --output-on-failure -j "$jobs")
tests_rc=$?

wait "$benchmarks"
benchmarks_rc=$?
if [ "$benchmarks_rc" -ne 0 ]; then
    cat "$build_dir/benchmarks.log"
    echo "The benchmarks did not build (log: $build_dir/benchmarks.log)." >&2
fi
[ "$tests_rc" -eq 0 ] && [ "$benchmarks_rc" -eq 0 ]
