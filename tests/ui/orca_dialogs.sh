# What Orca says when the Podcasts dialog is opened again: the Subscriptions list with the
# subscription used last, so the user knows what Enter will load. Two forms open with their
# names alone: a field's hint is read with the field, not as the form's message.
source "$UI_LIB"
source "$UI_HERE/orca_lib.sh"
trap 'stop_orca; kill ${SERVER_PID:-} 2>/dev/null || true' EXIT

FEED_DIR=$UI_WORK/feed
mkdir -p "$FEED_DIR"
cp "$UI_HERE/../fixtures/podcasts/local_feed.xml" "$FEED_DIR/feed.xml"
sed 's/Local Test Cast/Second Cast/' "$FEED_DIR/feed.xml" >"$FEED_DIR/second.xml"
rm -f "$UI_WORK/port"
python3 "$UI_HERE/tools/file_server.py" "$UI_WORK" "$FEED_DIR" &
SERVER_PID=$!
for _ in $(seq 200); do [ -s "$UI_WORK/port" ] && break; sleep 0.1; done
[ -s "$UI_WORK/port" ] || fail "the local server did not start"
BASE="http://127.0.0.1:$(cat "$UI_WORK/port")"

start_orca
start_player
MAIN=$WID
settle

# Two subscriptions, added by URL on the Search page; the second is then loaded.
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open"
DIALOG=$WID
keys ctrl+Page_Down
settle
for url in "$BASE/feed.xml" "$BASE/second.xml"; do
    keys alt+a
    focus_new_window '^Add Podcast$' "the Add Podcast box did not open"
    xdotool type --delay 20 "$url"
    keys Return
    for _ in $(seq 100); do
        [ "$(grep -c '^Podcast added$' "$SPEECH")" -ge "${added:-1}" ] && break
        sleep 0.1
    done
    added=$((${added:-1} + 1))
    xdotool windowfocus --sync "$DIALOG"
    settle
done
[ "$(grep -c '^Podcast added$' "$SPEECH")" = 2 ] || fail "the feeds were not added"
keys ctrl+Page_Up
settle
keys alt+s End Return
wait_for_line "Loading episodes..."
settle
keys Escape
settle
xdotool windowfocus --sync "$MAIN"
settle

# Opened again: Orca reads the list with the row that is selected.
n=$(mark)
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open again"
DIALOG=$WID
expect_said "$n" "Second Cast"
settle
echo "said on reopening: $(said_since "$n" | tr '\n' '|')"
said_since "$n" | grep -qF "Subscriptions" || orca_fail "Orca did not name the list"

# expect_form KEYS TITLE HINT: the form opened with KEYS is announced without HINT, which is
# read on the field it belongs to (reached with TAB_KEYS).
expect_form() {
    n=$(mark)
    keys "$1"
    expect_said "$n" "$2 dialog"
    said_since "$n" | grep -F "$2 dialog" | grep -qF "$3" &&
        orca_fail "the hint '$3' was read as the message of $2"
    n=$(mark)
    keys $4
    expect_said "$n" "$3"
}
keys ctrl+Page_Down
settle
expect_form alt+a "Add Podcast" "Leave blank" "Tab Tab"
keys Escape
settle
xdotool windowfocus --sync "$DIALOG"
keys Escape
settle
xdotool windowfocus --sync "$MAIN"
settle
keys ctrl+s
settle
expect_form alt+a "Add Scheduled Event" "minutes (0 = no limit)" "alt+u"
keys Escape
settle
keys Escape
settle
WID=$MAIN
stop_player
echo PASS
