# Open URL, Jump to Time and the tag window: named controls for the screen reader, Escape
# closes them, and Jump to Time really moves playback.
source "$UI_LIB"
make_tone tone.wav 30 440
start_player "$UI_WORK/media/tone.wav"
wait_for_title "Corvellum - tone.wav"
# The status bar is drawn by wx: its accessible object has the role and the text shown.
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" --status-bar " / 0:30, Vol: 100%, Playing" ||
    fail "status bar"

keys ctrl+u
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Open URL" \
    "text: Enter stream URL (http/https):" "push button: OK" "push button: Cancel" ||
    fail "Open URL dialog"
keys Escape
sleep 0.5
xdotool search --onlyvisible --name '^Open URL$' >/dev/null && fail "Escape left Open URL open"

keys space  # pause, so the position after the jump is exact
keys j
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Jump to Time" \
    "text: Enter time (mm:ss or hh:mm:ss):" "push button: OK" "push button: Cancel" ||
    fail "Jump to Time dialog"
# The field opens fully selected: typing replaces the position shown.
xdotool type --delay 80 "0:17"
keys Return
sleep 0.5
keys ctrl+shift+e
wait_for_line "0:17"

keys shift+1
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Title" "text: Title" "push button: OK" ||
    fail "tag window"
keys Escape
sleep 0.5
xdotool search --onlyvisible --name '^Title$' >/dev/null && fail "Escape left the tag window open"
stop_player
echo PASS
