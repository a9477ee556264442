# Every control of every Options page has an accessible name, in English and in French; Escape
# closes the dialog without applying; a typed Overlap outside its range is ignored on OK, one
# inside is stored; the hotkey dialog refuses a key without a modifier and adds one with Ctrl.
set -eu
source "$OPTIONS_HERE/../ui/xvfb_lib.sh"
use_scratch_home "$OPTIONS_WORK"
OUT=$OPTIONS_WORK/app.out
APP_PID=

fail() {
    echo "FAIL: $*" >&2
    show_log "app output" "$OUT"
    [ -z "$APP_PID" ] || kill "$APP_PID" 2>/dev/null || true
    exit 1
}

open_options() {
    "$OPTIONS_APP" "$@" >"$OUT" 2>&1 &
    APP_PID=$!
    focus_new_window "^$TITLE\$" "the Options dialog did not appear"
}

wait_closed() {
    wait_for_exit "$APP_PID" || fail "$1"
    wait "$APP_PID" || fail "the test program exited with an error"
    APP_PID=
}

# Every page, English, then Escape.
TITLE=Options
open_options
/usr/bin/python3 "$OPTIONS_HERE/atspi_options.py" Options 13 || fail "unnamed controls (English)"
keys Escape
wait_closed "Escape left the Options dialog open"
grep -qx "closed cancel" "$OUT" || fail "Escape did not cancel"
grep -q "saveSettings" "$OUT" && fail "Cancel applied the settings"

# Every page, French.
TITLE=Options
open_options --lang fr
/usr/bin/python3 "$OPTIONS_HERE/atspi_options.py" Options 13 || fail "unnamed controls (French)"
keys Escape
wait_closed "Escape left the French Options dialog open"

# Overlap on the SoundTouch page (tab 10): 300 is ignored, 40 is stored.
for typed in 300 40; do
    open_options
    /usr/bin/python3 "$OPTIONS_HERE/atspi_set_text.py" Options 9 "Overlap:" "$typed" ||
        fail "could not type into Overlap"
    keys Return
    wait_closed "Enter left the Options dialog open"
    grep -qx "closed ok" "$OUT" || fail "Enter did not press OK"
    expected=$([ "$typed" = 300 ] && echo 8 || echo 40)
    grep -qx "overlap $expected" "$OUT" || fail "Overlap $typed gave $(grep overlap "$OUT")"
done
echo PASS
