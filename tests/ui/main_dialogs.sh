# The Options dialog (Ctrl+comma) and the Playlist Manager (Ctrl+P) open over the running
# player with named controls and close with Escape; Enter in the Playlist Manager plays the
# chosen entry.
source "$UI_LIB"
make_tone one.wav 30 440
make_tone two.wav 30 660
start_player "$UI_WORK/media/one.wav" "$UI_WORK/media/two.wav"
wait_for_title "Corvellum - one.wav"

# gone TITLE: waits up to 5 s for the window to close.
gone() {
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0
        sleep 0.1
    done
    fail "Escape left $1 open"
}

# focus_dialog TITLE: without a window manager nobody hands a new dialog the focus; do it here.
focus_dialog() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" | tail -n1) || fail "no window '$1'"
    xdotool windowfocus --sync "$id"
}

keys ctrl+comma
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Options" \
    "check box: Allow volume above 100%" "text: Rewind on pause (ms):" \
    "push button: OK" "push button: Cancel" || fail "Options dialog"
# The YouTube page (the ninth) names its check boxes by their own texts.
keys ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Options" \
    "check box: Clear cache when Corvellum closes" \
    "check box: Update yt-dlp automatically at start" || fail "Options dialog, YouTube page"
keys Escape
gone Options

keys ctrl+p
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Playlist Manager" \
    "table: Playlist" "push button: Save..." || fail "Playlist Manager dialog"
keys Escape
gone "Playlist Manager"
wait_for_title "Corvellum - one.wav"

# Back in the main window the keys still reach the player; Enter on the second row plays it.
keys ctrl+p
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Playlist Manager" "table: Playlist" >/dev/null ||
    fail "Playlist Manager did not open again"
focus_dialog "Playlist Manager"
keys Down Return
gone "Playlist Manager"
wait_for_title "Corvellum - two.wav"
xdotool windowfocus --sync "$WID"
stop_player
echo PASS
