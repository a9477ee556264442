# Every dialog the keyboard opens, page by page: no two controls shown share an access key, and
# no access key leads to something that takes no keys (a list's scroll pane). Enter on a choice
# presses the dialog's default button.
source "$UI_LIB"
make_tone tone.wav 30 440
mkdir -p "$UI_WORK/downloads" "$UI_WORK/data/Corvellum"
# A yt-dlp in our own copy's place, so the YouTube dialog opens without asking for one.
printf '#!/bin/sh\nexit 0\n' >"$UI_WORK/data/Corvellum/yt-dlp"
chmod +x "$UI_WORK/data/Corvellum/yt-dlp"
start_player "$UI_WORK/media/tone.wav"
MAIN_WID=$WID
wait_for_title "Corvellum - tone.wav"
keys space
FAILED=

# check TITLE WHAT: the access-key check on the window shown; a fault is noted and the sweep
# goes on, so one run lists them all.
check() {
    /usr/bin/python3 "$UI_HERE/atspi_access_keys.py" "$1" >"$UI_WORK/keys.txt" 2>&1 || {
        echo "== $2" >&2
        cat "$UI_WORK/keys.txt" >&2
        FAILED="$FAILED; $2"
    }
}

# open KEYS TITLE: opens a dialog from the main window.
open() {
    xdotool windowfocus --sync "$MAIN_WID"
    keys "$1"
    focus_new_window "^$2\$" "'$2' did not open" tail
    DIALOG_WID=$WID
}

# close TITLE: Escape, and the window is gone.
close() {
    keys Escape
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "Escape left '$1' open"
}

# pages TITLE COUNT: checks the page shown, then COUNT - 1 more with Ctrl+Page Down.
pages() {
    local n
    for n in $(seq "$2"); do
        [ "$n" = 1 ] || { keys ctrl+Page_Down; sleep 0.5; }
        check "$1" "$1, page $n"
    done
}

open ctrl+u "Open URL"; check "Open URL" "Open URL"; close "Open URL"
open j "Jump to Time"; check "Jump to Time" "Jump to Time"; close "Jump to Time"
open ctrl+p "Playlist Manager"; check "Playlist Manager" "Playlist Manager"
close "Playlist Manager"
open ctrl+y "YouTube"; check "YouTube" "YouTube"; close "YouTube"
open ctrl+r "Internet Radio"; pages "Internet Radio" 2
keys ctrl+Page_Up
sleep 0.5
keys alt+a
focus_new_window "^Add Radio Station\$" "Add Radio Station did not open" tail
check "Add Radio Station" "Add Radio Station"
close "Add Radio Station"
xdotool windowfocus --sync "$DIALOG_WID"
close "Internet Radio"
open ctrl+shift+p "Podcasts"; pages "Podcasts" 2
keys alt+a
focus_new_window "^Add Podcast\$" "Add Podcast did not open" tail
check "Add Podcast" "Add Podcast"
close "Add Podcast"
xdotool windowfocus --sync "$DIALOG_WID"
close "Podcasts"
open ctrl+s "Scheduler"; check "Scheduler" "Scheduler"
keys alt+a
focus_new_window "^Add Scheduled Event\$" "Add Scheduled Event did not open" tail
check "Add Scheduled Event" "Add Scheduled Event"
close "Add Scheduled Event"
xdotool windowfocus --sync "$DIALOG_WID"
close "Scheduler"
open ctrl+shift+h "Song History"; check "Song History" "Song History"; close "Song History"
open ctrl+m "Bookmarks"; check "Bookmarks" "Bookmarks"; close "Bookmarks"
open ctrl+comma "Options"; pages "Options" 13; close "Options"

# Enter on a choice presses the default button (OK) rather than opening the choice's list.
open ctrl+comma "Options"
keys alt+o Return
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Options$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Options$' >/dev/null 2>&1 &&
    fail "Enter on a choice left Options open"

xdotool windowfocus --sync "$MAIN_WID"
stop_player
[ -z "$FAILED" ] || fail "access keys:$FAILED"
echo PASS
