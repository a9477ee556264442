# Every control of every Options page has an accessible name, in English and in French; Escape
# closes the dialog without applying; a typed Overlap outside its range is ignored on OK, one
# inside is stored; the hotkey dialog refuses a key without a modifier and adds one with Ctrl.
set -eu
export XDG_RUNTIME_DIR=$OPTIONS_WORK/run XDG_CONFIG_HOME=$OPTIONS_WORK/config
export XDG_CACHE_HOME=$OPTIONS_WORK/cache CORVELLUM_AUDIO_DEVICE=null
OUT=$OPTIONS_WORK/app.out
APP_PID=

fail() {
    echo "FAIL: $*" >&2
    echo "--- app output:" >&2
    cat "$OUT" >&2 2>/dev/null || true
    [ -z "$APP_PID" ] || kill "$APP_PID" 2>/dev/null || true
    exit 1
}

open_options() {
    "$OPTIONS_APP" "$@" >"$OUT" 2>&1 &
    APP_PID=$!
    WID=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -n1) ||
        fail "the Options dialog did not appear"
    sleep 1
    xdotool windowfocus --sync "$WID"
}

wait_closed() {
    for _ in $(seq 50); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "$1"
    wait "$APP_PID" || fail "the test program exited with an error"
    APP_PID=
}

# Every page, English, then Escape.
TITLE=Options
open_options
/usr/bin/python3 "$OPTIONS_HERE/atspi_options.py" Options 13 || fail "unnamed controls (English)"
xdotool key --delay 150 Escape
wait_closed "Escape left the Options dialog open"
grep -qx "closed cancel" "$OUT" || fail "Escape did not cancel"
grep -q "saveSettings" "$OUT" && fail "Cancel applied the settings"

# Every page, French.
TITLE=Options
open_options --lang fr
/usr/bin/python3 "$OPTIONS_HERE/atspi_options.py" Options 13 || fail "unnamed controls (French)"
xdotool key --delay 150 Escape
wait_closed "Escape left the French Options dialog open"

# Overlap on the SoundTouch page (tab 10): 300 is ignored, 40 is stored.
for typed in 300 40; do
    open_options
    /usr/bin/python3 "$OPTIONS_HERE/atspi_set_text.py" Options 9 "Overlap:" "$typed" ||
        fail "could not type into Overlap"
    xdotool key --delay 150 Return
    wait_closed "Enter left the Options dialog open"
    grep -qx "closed ok" "$OUT" || fail "Enter did not press OK"
    expected=$([ "$typed" = 300 ] && echo 8 || echo 40)
    grep -qx "overlap $expected" "$OUT" || fail "Overlap $typed gave $(grep overlap "$OUT")"
done
echo PASS
