#!/bin/sh
# Builds Corvellum and starts it with the given files, folders or playlists:
#   scripts/run.sh ~/Music/album
# Installs the Debian packages it needs first (scripts/setup.sh), then builds only the program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVELLUM_BUILD_DIR:-$root/build}
sh "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCORVELLUM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target corvellum -j "${CORVELLUM_JOBS:-2}"
exec "$build/corvellum" "$@"
