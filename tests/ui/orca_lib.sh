# Steps of the Orca scenarios: a window manager, a private speech-dispatcher that writes every
# utterance to a file, and Orca itself, all inside the private X server and D-Bus session.
# Orca starts through tools/orca-private.py, under its own name: Orca's launcher would refuse to
# start beside the user's own Orca, or kill it when told to replace it. Only the processes
# started here are stopped, by their own ids. Sourced after ui_lib.sh.
SPOKEN=
ORCA_PID=
WM_PID=
ATSPI_PID=

orca_fail() {
    show_log "spoken (speech-dispatcher)" "$SPOKEN"
    show_log "orca output" "$UI_WORK/orca.out"
    show_log "orca debug (last lines)" "$UI_WORK/orca-debug.out" 80
    fail "$@"
}

# start_orca: the window manager, the speech capture and Orca, ready when it has said so.
start_orca() {
    local tool
    for tool in orca metacity speech-dispatcher; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
            exit 77
        fi
    done
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    ATSPI_PID=$!
    metacity --sm-disable --no-composite >"$UI_WORK/wm.out" 2>&1 &
    WM_PID=$!
    # shellcheck source=/dev/null
    source "$UI_HERE/tools/speech-capture.sh" start "$UI_WORK/speech"
    SPOKEN=$SPOKEN_FILE
    mkdir -p "$UI_WORK/orca-prefs"
    # Orca's modules belong to the system's Python, whichever python3 comes first in PATH.
    /usr/bin/python3 "$UI_HERE/tools/orca-private.py" "$UI_WORK/orca-prefs" "$UI_WORK/orca-debug.out" \
        >"$UI_WORK/orca.out" 2>&1 &
    ORCA_PID=$!
    # Up to 30 s: Orca reads the whole desktop before it speaks, slow on a busy machine.
    for _ in $(seq 300); do
        grep -q "Screen reader on" "$SPOKEN" 2>/dev/null && return 0
        sleep 0.1
    done
    orca_fail "Orca did not start"
}

stop_orca() {
    local pid
    for pid in "$ORCA_PID" "${SPEECHD_PID:-}" "$WM_PID" "$ATSPI_PID"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
}

# settle: waits (up to 10 s) until the last utterance has ended and the file has been quiet
# for 0.6 s. An utterance cut off by the next one may have no END line: a later START ends it.
settle() {
    local before=-1 now
    for _ in $(seq 200); do
        now=$(stat -c %s "$SPOKEN")
        if [ "$now" = "$before" ] && ! tail -n 1 "$SPOKEN" | grep -q ' START '; then
            return 0
        fi
        before=$now
        sleep 0.3
    done
}

# mark: the number of lines spoken so far; said_since N: what Orca started saying after it.
mark() {
    wc -l <"$SPOKEN"
}

said_since() {
    tail -n +"$(($1 + 1))" "$SPOKEN" | sed -n 's/^[0-9:.]* START ORCA \[[^]]*\] //p'
}

# spoken_since N: every utterance after mark N, the player's and Orca's.
spoken_since() {
    tail -n +"$(($1 + 1))" "$SPOKEN" | sed -n 's/^[0-9:.]* START [A-Z]* \[[^]]*\] //p'
}

# expect_said N TEXT: some utterance of Orca after mark N contains TEXT, within 30 s (a busy
# machine can be slow to open a window); then waits for quiet.
expect_said() {
    for _ in $(seq 300); do
        if said_since "$1" | grep -qF -- "$2"; then
            settle
            return 0
        fi
        sleep 0.1
    done
    orca_fail "Orca did not say '$2'; it said: $(said_since "$1" | tr '\n' '|')"
}

expect_not_said() {
    if said_since "$1" | grep -qF -- "$2"; then
        orca_fail "Orca said '$2': $(said_since "$1" | tr '\n' '|')"
    fi
}
