#!/bin/bash
# Runs the test suite (the UI scenarios included) with a CPU hog on every core beside it, so
# that a test which depends on the scheduler's luck fails here rather than now and then in CI.
#   scripts/stress-tests.sh [ctest arguments...]    e.g. -R '^(engine|player)[.]' or -L ui
# BUILD_DIR (default build) is configured and built first, as scripts/test.sh does.
# The hogs are processes this script starts; they are stopped by their own ids at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
jobs=$(nproc)

hogs=()
stop_hogs() {
    local pid
    for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${hogs[@]}"; do wait "$pid" 2>/dev/null || true; done
    hogs=()
}
trap stop_hogs EXIT

if [ "${STRESS_SKIP_BUILD:-0}" != 1 ]; then
    ./scripts/setup.sh
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$BUILD_DIR" -j"$jobs"
fi

for _ in $(seq "$jobs"); do
    # A busy loop at normal priority, like a compiler or a browser beside the tests.
    sh -c 'while :; do :; done' &
    hogs+=("$!")
done
echo "stress: ${#hogs[@]} CPU hogs running (pids ${hogs[*]})"

start=$(date +%s)
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$jobs" --timeout 900 "$@" || status=$?
echo "stress: ctest finished with status $status in $(($(date +%s) - start)) s"
exit "$status"
