#!/bin/bash
# Runs one UI scenario under a Wayland compositor with no X server for the program: Debian's
# weston with its headless backend, and a private D-Bus session (which starts the AT-SPI bus).
# The program is copied into a scratch folder as run_scenario.sh does. Exit 77 (skipped)
# without weston.
#   run_wayland.sh PROGRAM SCENARIO [nested]
# "nested" runs weston's X11 backend inside Xvfb instead: the headless backend has no seat, so
# no window is ever activated and no modal dialog can run there; nested, weston has a keyboard
# that xdotool types on (NESTED_DISPLAY), while the program still sees no X server.
set -eu
program=$1
scenario=$2
mode=${3:-headless}
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v weston >/dev/null 2>&1; then
    echo "SKIP: weston is not installed (package weston)"
    exit 77
fi
if [ "$mode" = nested ]; then
    source "$here/xvfb_lib.sh"
    status=0
    run_headless 280 "$0" "$program" "$scenario" nested-x || status=$?
    exit $status
fi
backend=headless-backend.so
if [ "$mode" = nested-x ]; then
    backend=x11-backend.so
    export NESTED_DISPLAY=$DISPLAY
fi
work=$(mktemp -d /tmp/corvellum-wl.XXXXXX)
mkdir -p "$work/prog" "$work/run" "$work/media"
chmod 700 "$work/run"
cp "$program" "$work/prog/corvellum"
if [ -d "$(dirname "$program")/docs" ]; then cp -r "$(dirname "$program")/docs" "$work/prog/"; fi
unset DISPLAY
export XDG_RUNTIME_DIR=$work/run WAYLAND_DISPLAY=wayland-corvellum
DISPLAY=${NESTED_DISPLAY:-} weston --backend=$backend --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    --no-config --log="$work/weston.log" &
weston_pid=$!
trap 'kill $weston_pid 2>/dev/null || true; wait $weston_pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    kill -0 $weston_pid 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
    cat "$work/weston.log" >&2 || true
    echo "FAIL: weston did not start" >&2
    exit 1
fi
export UI_WORK=$work UI_HERE=$here UI_LIB=$here/wayland_lib.sh
status=0
timeout 270 dbus-run-session -- bash "$scenario" || status=$?
exit $status
