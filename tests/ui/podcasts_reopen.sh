# The Podcasts dialog met again: reopened, it has the subscription used last selected, so Enter
# loads it at once; the access keys of both pages are each for one control, and Alt+S and Alt+E
# put the focus in the lists themselves, where Home and Enter work.
source "$UI_LIB"

FEED_DIR=$UI_WORK/feed
mkdir -p "$FEED_DIR"
cp "$UI_HERE/../fixtures/podcasts/local_feed.xml" "$FEED_DIR/feed.xml"
sed 's/Local Test Cast/Second Cast/' "$FEED_DIR/feed.xml" >"$FEED_DIR/second.xml"
serve_folder "$FEED_DIR"
BASE="http://127.0.0.1:$SERVER_PORT"

# add_feed URL: Add URL... on the Search page, typed until AT-SPI shows the whole text.
add_feed() {
    keys alt+a
    focus_new_window '^Add Podcast$' "the Add Podcast box did not open"
    type_checked "Add Podcast" "$1"
    keys Return
    wait_for_line "Podcast added"
    xdotool windowfocus --sync "$DIALOG_WID"
}

# keys_in PAGE: the access-key check over the page shown.
keys_in() {
    /usr/bin/python3 "$UI_HERE/atspi_access_keys.py" "Podcasts" || fail "access keys on $1"
}

start_player
MAIN_WID=$WID
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open"
DIALOG_WID=$WID
keys_in "the Subscriptions page"
keys ctrl+Page_Down
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Podcasts" "text: Search iTunes:" || fail "search field"
keys_in "the Search page"
add_feed "$BASE/feed.xml"
add_feed "$BASE/second.xml"
keys ctrl+Page_Up

# The access keys reach the lists themselves, each key once.
keys alt+e
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Podcasts" "table: Episodes:" || fail "Alt+E"
keys alt+e
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Podcasts" "table: Episodes:" 2 ||
    fail "a second Alt+E went elsewhere"
keys alt+s
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Podcasts" "table: Subscriptions:" || fail "Alt+S"
# Home then Down on the list: the second feed, loaded with Enter.
keys Home Down Return
wait_for_line "Loading episodes..."
for _ in $(seq 100); do grep -q '^/second.xml' "$UI_WORK/requests.txt" && break; sleep 0.1; done
grep -q '^/second.xml' "$UI_WORK/requests.txt" || fail "Home, Down, Enter did not load the second feed"
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Podcasts" "table: Episodes:" ||
    fail "the loaded episodes did not take the focus"
keys Escape
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Podcasts$' >/dev/null 2>&1 || break
    sleep 0.1
done

# Reopened: the second feed is selected, and Enter loads it again.
: >"$UI_WORK/requests.txt"
xdotool windowfocus --sync "$MAIN_WID"
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open again"
DIALOG_WID=$WID
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Podcasts" "table: Subscriptions: / Second Cast" ||
    fail "the last used subscription is not the focused row"
before=$(grep -c "^Loading episodes...$" "$SPEECH")
keys Return
for _ in $(seq 100); do
    [ "$(grep -c "^Loading episodes...$" "$SPEECH")" -gt "$before" ] && break
    sleep 0.1
done
[ "$(grep -c "^Loading episodes...$" "$SPEECH")" -gt "$before" ] || fail "Enter did nothing"
for _ in $(seq 100); do grep -q '^/second.xml' "$UI_WORK/requests.txt" && break; sleep 0.1; done
grep -q '^/second.xml' "$UI_WORK/requests.txt" || fail "Enter did not load the last used feed"
keys Escape
xdotool windowfocus --sync "$MAIN_WID"
stop_player
echo PASS
