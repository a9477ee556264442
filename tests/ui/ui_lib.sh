# Shared steps of the UI scenarios. Sourced; UI_WORK is the scratch folder.
set -eu
export XDG_RUNTIME_DIR=$UI_WORK/run
export XDG_STATE_HOME=$UI_WORK/state XDG_CONFIG_HOME=$UI_WORK/config
export XDG_CACHE_HOME=$UI_WORK/cache XDG_DATA_HOME=$UI_WORK/data
export CORVELLUM_AUDIO_DEVICE=null
# No speech server here: the player must stay silent and still write the speech log.
export SPEECHD_ADDRESS=unix_socket:$UI_WORK/run/no-speechd.sock
SPEECH=$UI_WORK/speech.txt
PLAYER=$UI_WORK/prog/corvellum
PLAYER_PID=

fail() {
    echo "FAIL: $*" >&2
    echo "--- speech log:" >&2
    cat "$SPEECH" >&2 2>/dev/null || true
    echo "--- player output (last lines):" >&2
    tail -n 60 "$UI_WORK/player.out" >&2 2>/dev/null || true
    exit 1
}

# make_tone NAME SECONDS FREQUENCY
make_tone() {
    sox -n -r 44100 -c 2 -b 16 "$UI_WORK/media/$1" synth "$2" sine "$3" vol 0.2
}

start_player() {
    "$PLAYER" --speech-log "$SPEECH" "$@" >"$UI_WORK/player.out" 2>&1 &
    PLAYER_PID=$!
    WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Corvellum' | head -n1) ||
        fail "the main window did not appear"
    # wx's idle-time passes (tab order, accessible relations) run after the first paint.
    sleep 1
    xdotool windowfocus --sync "$WID"
}

stop_player() {
    [ -n "$PLAYER_PID" ] || return 0
    xdotool key --window "$WID" alt+F4 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$PLAYER_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$PLAYER_PID" 2>/dev/null; then
        kill "$PLAYER_PID"
        fail "the player did not close on Alt+F4"
    fi
    wait "$PLAYER_PID" || fail "the player exited with an error"
    PLAYER_PID=
}

keys() {
    xdotool key --delay 150 "$@"
}

# wait_for_line TEXT: waits up to 5 s for an exact line in the speech log.
wait_for_line() {
    for _ in $(seq 50); do
        grep -qxF -- "$1" "$SPEECH" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "not spoken: '$1'"
}

# wait_for_title TEXT: waits up to 5 s for the main window's title.
wait_for_title() {
    local title=
    for _ in $(seq 50); do
        title=$(xdotool getwindowname "$WID" 2>/dev/null || true)
        [ "$title" = "$1" ] && return 0
        sleep 0.1
    done
    fail "title is '$title', expected '$1'"
}

speech_lines() {
    wc -l <"$SPEECH" 2>/dev/null || echo 0
}
