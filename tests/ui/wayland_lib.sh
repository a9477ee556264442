# Shared steps of the scenarios that run under weston (run_wayland.sh). No X server here, so
# no xdotool: the window is found and driven through AT-SPI, and D-Bus reaches the rest.
set -eu
# player_lib.sh's use_scratch_home points XDG_RUNTIME_DIR at the same folder where weston put
# its socket.
source "$UI_HERE/player_lib.sh"
ATSPI="/usr/bin/python3 $UI_HERE/wayland_atspi.py"

show_more_logs() {
    show_log "weston log (last lines)" "$UI_WORK/weston.log" 20
    if [ -n "$PLAYER_PID" ]; then kill "$PLAYER_PID" 2>/dev/null || true; fi
}

# start_player ARGS...: starts the player and waits for its main window to be shown.
start_player() {
    "$PLAYER" --speech-log "$SPEECH" "$@" >"$UI_WORK/player.out" 2>&1 &
    PLAYER_PID=$!
    $ATSPI shown '^Corvellum' || fail "the main window did not appear"
}

# stop_player: the close a logout asks for (the same close sequence as Alt+F4).
stop_player() {
    [ -n "$PLAYER_PID" ] || return 0
    kill -TERM "$PLAYER_PID" 2>/dev/null || true
    wait_for_exit "$PLAYER_PID" || fail "the player did not close on SIGTERM"
    wait "$PLAYER_PID" || fail "the player exited with an error"
    PLAYER_PID=
}

# mpris METHOD: calls a method of the player's MPRIS2 Player interface.
mpris() {
    gdbus call --session --dest org.mpris.MediaPlayer2.corvellum \
        --object-path /org/mpris/MediaPlayer2 --method "org.mpris.MediaPlayer2.Player.$1" \
        >/dev/null || fail "the MPRIS call $1 failed"
}
