#!/bin/sh
# Set-up, build and run every test. Extra arguments go to cmake's configure step,
# e.g. scripts/test.sh -DCORVELLUM_SANITIZE=ON with BUILD_DIR=build-asan.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600
