#!/bin/sh
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs each for SECONDS seconds.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# TARGET is a file name of fuzz/ without .cpp (feed_reader, opml_reader...); without any, every
# target in fuzz/ runs. FUZZ_AT_ONCE=N runs N targets side by side (one job each; default 1).
# Each target keeps its corpus in build-fuzz/corpus/TARGET between runs; a finding is written
# to build-fuzz/findings/TARGET/ and makes the script fail. Logs: build-fuzz/logs/TARGET.log.
set -eu

if [ $# -lt 1 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
    echo "usage: $0 SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift

cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz

if [ $# -gt 0 ]; then
    targets="$*"
else
    targets=$(for f in fuzz/*.cpp; do basename "$f" .cpp; done)
fi
for t in $targets; do
    if [ ! -f "fuzz/$t.cpp" ]; then
        echo "fuzz.sh: no target fuzz/$t.cpp" >&2
        exit 2
    fi
done

launcher=""
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVELLUM_BUILD_FUZZ=ON -DCORVELLUM_BUILD_TESTS=OFF -DCORVELLUM_BUILD_BENCH=OFF \
    $launcher >/dev/null
build_targets=""
for t in $targets; do build_targets="$build_targets --target fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" $build_targets

mkdir -p "$build/logs"
# Runs one target for the given time; its status (0 = no finding) goes to logs/TARGET.status.
run_one() {
    t=$1
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    status=0
    "$build/fuzz/fuzz_$t" "$build/corpus/$t" -max_total_time="$seconds" -jobs=1 -workers=1 \
        -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
        >"$build/logs/$t.log" 2>&1 || status=$?
    # With -jobs the fuzzer writes its own output to fuzz-0.log in the working folder.
    if [ -f "fuzz-0.log" ]; then
        cat fuzz-0.log >>"$build/logs/$t.log"
        rm -f fuzz-0.log
    fi
    echo "$status" >"$build/logs/$t.status"
}

at_once=${FUZZ_AT_ONCE:-1}
set -- $targets
while [ $# -gt 0 ]; do
    started=""
    n=0
    while [ $# -gt 0 ] && [ "$n" -lt "$at_once" ]; do
        t=$1
        shift
        # Each runner in a folder of its own, so the fuzz-0.log files do not collide.
        mkdir -p "$build/run/$t"
        echo "fuzz.sh: $t for ${seconds}s"
        (cd "$build/run/$t" && run_one "$t") &
        started="$started $!"
        n=$((n + 1))
    done
    for pid in $started; do wait "$pid" || true; done
done

failed=0
for t in $targets; do
    status=$(cat "$build/logs/$t.status" 2>/dev/null || echo 1)
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" |
        tail -1 | grep -o '[0-9]*$' || true)
    if [ "$status" = 0 ] && ! ls "$build/findings/$t"/* >/dev/null 2>&1; then
        echo "fuzz.sh: $t: no finding (${runs:-?} runs in ${seconds}s)"
    else
        echo "fuzz.sh: $t: FINDING (exit $status), see $build/logs/$t.log and $build/findings/$t/"
        failed=1
    fi
done
exit $failed
