# A feed that moved for good (301) is kept under its new address: added by its old address, or
# loaded after it moved, subscribing to the new address then finds it subscribed already, and
# the list has one row for it.
source "$UI_LIB"

FEED_DIR=$UI_WORK/feed
mkdir -p "$FEED_DIR"
cp "$UI_HERE/../fixtures/podcasts/local_feed.xml" "$FEED_DIR/new.xml"
echo "301 /new.xml" >"$FEED_DIR/old.xml.redirect"
sed 's/Local Test Cast/Second Cast/' "$FEED_DIR/new.xml" >"$FEED_DIR/later.xml"
serve_folder "$FEED_DIR"
BASE="http://127.0.0.1:$SERVER_PORT"

# add_feed URL SAID: Add URL... on the Search page, typed until AT-SPI shows the whole text;
# waits until SAID is spoken once more than before.
add_feed() {
    local before
    before=$(grep -cxF "$2" "$SPEECH" || true)
    keys alt+a
    focus_new_window '^Add Podcast$' "the Add Podcast box did not open"
    type_checked "Add Podcast" "$1"
    keys Return
    for _ in $(seq 200); do
        [ "$(grep -cxF "$2" "$SPEECH")" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(grep -cxF "$2" "$SPEECH")" -gt "$before" ] || fail "adding $1 did not say '$2'"
    xdotool windowfocus --sync "$DIALOG_WID"
}

start_player
MAIN_WID=$WID
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open"
DIALOG_WID=$WID
keys ctrl+Page_Down

# Added by the old address: stored under the new one.
add_feed "$BASE/old.xml" "Podcast added"
add_feed "$BASE/new.xml" "Already subscribed or failed"

# Subscribed before it moved, loaded after: the load moves it.
add_feed "$BASE/later.xml" "Podcast added"
cp "$FEED_DIR/later.xml" "$FEED_DIR/later-new.xml"
echo "308 /later-new.xml" >"$FEED_DIR/later.xml.redirect"
keys ctrl+Page_Up alt+s Home Down
before=$(grep -c "episodes$" "$SPEECH" || true)
keys Return
for _ in $(seq 200); do [ "$(grep -c "episodes$" "$SPEECH")" -gt "$before" ] && break; sleep 0.1; done
[ "$(grep -c "episodes$" "$SPEECH")" -gt "$before" ] ||
    fail "the moved feed was not loaded: $(tr '\n' ' ' <"$UI_WORK/requests.txt"), said: $(tr '\n' '|' <"$SPEECH")"
grep -q '^/later-new.xml' "$UI_WORK/requests.txt" || fail "the new address was not asked for"
keys ctrl+Page_Down
add_feed "$BASE/later-new.xml" "Already subscribed or failed"
echo "speech log:"
cat "$SPEECH"
keys Escape
xdotool windowfocus --sync "$MAIN_WID"
stop_player
echo PASS
