# Steps every headless scenario shares, whatever program it drives. Sourced after `set -eu` by
# the scenario libraries, whose own fail MESSAGE prints their logs and exits.

# run_headless SECONDS COMMAND...: runs COMMAND in a private X server and D-Bus session (which
# starts the AT-SPI bus), stopped after SECONDS. Not exec'd, so the caller's clean-up trap runs.
# The X server picks a free display itself (-displayfd), so runs side by side never race for
# one; it is stopped by its own id.
run_headless() {
    local seconds=$1 number status=0 xvfb
    shift
    number=$(mktemp /tmp/corvellum-display.XXXXXX)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 300); do
        grep -q '^[0-9][0-9]*$' "$number" && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q '^[0-9][0-9]*$' "$number"; then
        DISPLAY=:$(cat "$number") timeout "$seconds" dbus-run-session -- "$@" || status=$?
    else
        echo "the X server (Xvfb) did not start" >&2
        status=1
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -f "$number"
    return "$status"
}

# use_scratch_home DIR: runtime files, settings and cache go to DIR; sound to the null device.
use_scratch_home() {
    export XDG_RUNTIME_DIR=$1/run XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache
    export CORVELLUM_AUDIO_DEVICE=null
    # No start reaches the internet: every web service (the update checks included) goes to a
    # closed loopback port unless the scenario runs its own server there.
    local service
    for service in RADIOBROWSER TUNEIN IHEART ITUNES YOUTUBE_API YOUTUBE_WEB GITHUB_API GITHUB_WEB; do
        eval "export CORVELLUM_${service}_URL=\${CORVELLUM_${service}_URL:-http://127.0.0.1:9}"
    done
}

# show_log TITLE FILE [LINES]: a file (or its last LINES) under a heading, for a failure report.
show_log() {
    echo "--- $1:" >&2
    if [ -n "${3:-}" ]; then
        tail -n "$3" "$2" >&2 2>/dev/null || true
    else
        cat "$2" >&2 2>/dev/null || true
    fi
}

# focus_new_window PATTERN MESSAGE [head|tail]: waits up to 20 s for a visible window whose
# title matches PATTERN (the first one found, or the last with tail), gives it the focus and
# sets WID; fails with MESSAGE when none comes.
focus_new_window() {
    for _ in 1 2 3 4 5; do
        WID=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | "${3:-head}" -n1) ||
            fail "$2"
        # wx's idle-time passes (tab order, accessible relations) run after the first paint.
        sleep 1
        xdotool windowfocus --sync "$WID" 2>/dev/null && return 0
        # The window went away before it took the focus (a box that closed, or one shown for a
        # moment at start): look for the one there now.
    done
    fail "$2 (no window to focus)"
}

keys() {
    xdotool key --delay 150 "$@"
}

# The waits below end as soon as what they wait for happens; their limits only bound a failing
# run, and are long because a loaded machine (or a sanitizer build) can be many times slower.

# wait_for_exit PID: up to 20 s for the process to end; false while it still runs.
wait_for_exit() {
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}

# wait_for_file_line FILE TEXT: up to 20 s for an exact line in FILE; false when it never comes.
wait_for_file_line() {
    for _ in $(seq 200); do
        grep -qxF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
