# What Orca says when the Podcasts dialog is opened again: the Subscriptions list with the
# subscription used last, so the user knows what Enter will load.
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
for _ in $(seq 50); do [ -s "$UI_WORK/port" ] && break; sleep 0.1; done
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
expect_said "$n" "Second Cast"
settle
echo "said on reopening: $(said_since "$n" | tr '\n' '|')"
said_since "$n" | grep -qF "Subscriptions" || orca_fail "Orca did not name the list"
keys Escape
settle
WID=$MAIN
stop_player
echo PASS
