# Shared steps of the UI scenarios under an X server. Sourced; UI_WORK is the scratch folder.
set -eu
source "$UI_HERE/player_lib.sh"

start_player() {
    "$PLAYER" --speech-log "$SPEECH" "$@" >"$UI_WORK/player.out" 2>&1 &
    PLAYER_PID=$!
    focus_new_window '^Corvellum' "the main window did not appear"
}

stop_player() {
    [ -n "$PLAYER_PID" ] || return 0
    xdotool key --window "$WID" alt+F4 2>/dev/null || true
    # Without a window manager, GTK now and then lets the Exit item's Alt+F4 pass on a second
    # start in one X session (the key reaches no handler of ours). A real desktop's window
    # manager takes Alt+F4 itself; here the close is finished with SIGTERM, which runs the
    # same close sequence.
    if ! wait_for_exit "$PLAYER_PID"; then
        echo "note: Alt+F4 was not taken; closing with SIGTERM" >&2
        kill -TERM "$PLAYER_PID" 2>/dev/null || true
    fi
    if ! wait_for_exit "$PLAYER_PID"; then
        kill "$PLAYER_PID"
        fail "the player did not close on Alt+F4"
    fi
    wait "$PLAYER_PID" || fail "the player exited with an error"
    PLAYER_PID=
}

# focus_dialog TITLE: waits up to 20 s for a visible window titled TITLE (the newest one) and
# gives it the focus once wx has finished laying it out.
focus_dialog() {
    local id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | tail -n1) ||
        fail "no window '$1'"
    sleep 1
    xdotool windowfocus --sync "$id"
}

# type_checked WINDOW TEXT: types TEXT into the focused field of WINDOW until AT-SPI shows the
# whole text there; a slow start (sanitizer builds) can take the first keys before the field
# has the focus, so the text is typed again when it did not arrive whole.
type_checked() {
    for _ in 1 2 3; do
        xdotool type --delay 20 "$2"
        # A few seconds, then the text is typed again (a long wait here only delays the retry).
        for _ in $(seq 20); do
            /usr/bin/python3 "$UI_HERE/atspi_dialog.py" "$1" >"$UI_WORK/typed.txt" 2>/dev/null
            grep -qF "= $2" "$UI_WORK/typed.txt" && return 0
            sleep 0.2
        done
        keys ctrl+a BackSpace
    done
    fail "'$2' did not reach its field in '$1'"
}

# wait_for_title TEXT: waits up to 20 s for the main window's title.
wait_for_title() {
    local title=
    for _ in $(seq 200); do
        title=$(xdotool getwindowname "$WID" 2>/dev/null || true)
        [ "$title" = "$1" ] && return 0
        sleep 0.1
    done
    fail "title is '$title', expected '$1'"
}

speech_lines() {
    wc -l <"$SPEECH" 2>/dev/null || echo 0
}

# start_server COMMAND...: starts a local server that writes its port to $UI_WORK/port, stops it
# when the scenario ends, and sets SERVER_PID and SERVER_PORT.
start_server() {
    rm -f "$UI_WORK/port"
    "$@" &
    SERVER_PID=$!
    trap 'kill $SERVER_PID ${KEYRING_PID:-} 2>/dev/null || true' EXIT
    for _ in $(seq 200); do [ -s "$UI_WORK/port" ] && break; sleep 0.1; done
    [ -s "$UI_WORK/port" ] || fail "the local server did not start: $*"
    SERVER_PORT=$(cat "$UI_WORK/port")
}

# start_keyring: a Secret Service of the scenario's own on its private session bus, its keyring
# in the scenario's data folder, unlocked with a test password; stopped when the scenario ends.
# Without it, a secret stored on a desktop that has gnome-keyring installed starts the keyring
# on demand and waits on its "new keyring password" prompt.
start_keyring() {
    command -v gnome-keyring-daemon >/dev/null || fail "gnome-keyring-daemon is not installed"
    mkdir -p "$XDG_DATA_HOME"
    printf 'scenario-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$UI_WORK/keyring.out" 2>&1 &
    KEYRING_PID=$!
    trap 'kill ${SERVER_PID:-} $KEYRING_PID 2>/dev/null || true' EXIT
    for _ in $(seq 200); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true" && return 0
        sleep 0.1
    done
    fail "the keyring did not start"
}

# serve_folder ROOT: serves the files of ROOT (tools/file_server.py); requests are logged to
# $UI_WORK/requests.txt.
serve_folder() {
    start_server python3 "$UI_HERE/tools/file_server.py" "$UI_WORK" "$1"
}
