# Shared steps of the dialog scenarios. Sourced; DIALOGS_WORK is the scratch folder.
set -eu
source "$DIALOGS_HERE/../ui/xvfb_lib.sh"
SPEECH=$DIALOGS_WORK/speech.txt
RESULT=$DIALOGS_WORK/result.txt
APP_PID=
WID=

fail() {
    echo "FAIL: $*" >&2
    show_log spoken "$SPEECH"
    show_log result "$RESULT"
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    exit 1
}

check() {
    /usr/bin/python3 "$DIALOGS_HERE/atspi_check.py" "$@"
}

# open_dialog NAME TITLE: starts the program on one dialog and focuses its window.
open_dialog() {
    rm -f "$RESULT"
    "$DIALOGS_APP" "$1" "$DIALOGS_WORK" >>"$DIALOGS_WORK/app.out" 2>&1 &
    APP_PID=$!
    focus_window "$2"
}

# focus_window TITLE: waits for a window with exactly that title and gives it the focus.
focus_window() {
    focus_new_window "^$1\$" "no window '$1'" tail
}

# wait_closed: the program ends when its dialog closes.
wait_closed() {
    wait_for_exit "$APP_PID" || fail "the dialog did not close"
    wait "$APP_PID" || fail "the program exited with an error"
    APP_PID=
}

# wait_for_line FILE TEXT: up to 5 s for an exact line.
wait_for_line() {
    wait_for_file_line "$1" "$2" || fail "no line '$2' in $(basename "$1")"
}

# expect_rows TITLE ROW...: the list shows exactly these rows ("*" marks a selected one).
expect_rows() {
    local title=$1
    shift
    local want got
    want=$(printf '%s\n' "$@")
    for _ in $(seq 20); do
        got=$(check rows "$title" 2>&1) || true
        [ "$got" = "$want" ] && return 0
        sleep 0.25
    done
    printf 'rows shown:\n%s\nexpected:\n%s\n' "$got" "$want" >&2
    fail "rows of '$title'"
}
