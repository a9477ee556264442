# A feed that needs a password: added with a user name and password, the program closed and
# started again, the feed loads, its password read back from the desktop's secret store (a
# keyring of this scenario's own on its private session bus), never from the database.
source "$UI_LIB"

start_keyring

FEED_DIR=$UI_WORK/feed
mkdir -p "$FEED_DIR"
cp "$UI_HERE/../fixtures/podcasts/local_feed.xml" "$FEED_DIR/feed.xml"
start_server python3 "$UI_HERE/tools/file_server.py" "$UI_WORK" "$FEED_DIR" "ann:s3cret pass"
FEED_URL="http://127.0.0.1:$SERVER_PORT/feed.xml"

type_field() {
    xdotool type --delay 20 "$1"
}

start_player
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open"
DIALOG_WID=$WID
keys ctrl+Page_Down
sleep 0.5
keys alt+a
focus_new_window '^Add Podcast$' "the Add Podcast box did not open"
sleep 0.3
type_field "$FEED_URL"
keys Tab
type_field "ann"
keys Tab
type_field "s3cret pass"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Add Podcast" >"$UI_WORK/add.txt" 2>/dev/null || true
grep -qF "= $FEED_URL" "$UI_WORK/add.txt" || { cat "$UI_WORK/add.txt" >&2; fail "the URL did not arrive whole"; }
keys Return
wait_for_line "Fetching feed"
wait_for_line "Podcast added"
grep -aq "/feed.xml" "$UI_WORK"/prog/Corvellum.db* || fail "the feed is not in the database"
! grep -aq "s3cret" "$UI_WORK"/prog/Corvellum.db* || fail "the password was stored in the database"
! grep -aqs "s3cret" "$UI_WORK"/prog/Corvellum.ini || fail "the password was stored in the settings"
xdotool windowfocus --sync "$DIALOG_WID"
keys Escape
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Podcasts$' >/dev/null 2>&1 || break
    sleep 0.1
done
stop_player
! grep -q "kept for this run only" "$XDG_STATE_HOME"/Corvellum/corvellum.log 2>/dev/null ||
    fail "the secret store was not used"

# A new run: the password is nowhere but in the keyring.
: >"$UI_WORK/requests.txt"
start_player
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open again"
keys Down
keys Return
wait_for_line "Loading episodes..."
wait_for_line "3 episodes"
grep -qx "/feed.xml" "$UI_WORK/requests.txt" || fail "the feed was not fetched with its password"
keys Escape
stop_player
