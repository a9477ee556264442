# The Podcasts dialog against a local server serving a feed fixture: every control named, a
# feed added by URL, its episodes loaded on a worker, two checked with Ctrl+Space and played in
# list order, Escape closes.
source "$UI_LIB"

# A feed added with a password keeps it in the secret store.
start_keyring

FEED_DIR=$UI_WORK/feed
mkdir -p "$FEED_DIR"
cp "$UI_HERE/../fixtures/podcasts/local_feed.xml" "$FEED_DIR/feed.xml"
sed 's/Local Test Cast/Second Cast/' "$FEED_DIR/feed.xml" >"$FEED_DIR/second.xml"
for n in 1 2 3; do
    make_tone "ep$n.wav" 60 $((300 + 100 * n))
    ffmpeg -loglevel error -i "$UI_WORK/media/ep$n.wav" -c:a libmp3lame -b:a 64k "$FEED_DIR/ep$n.mp3"
done
for n in 2 3; do
    printf '{"version":"1.2.0","chapters":[{"startTime":0,"title":"Intro %s"},{"startTime":50,"title":"Part %s"}]}' \
        $n $n >"$FEED_DIR/ep${n}_chapters.json"
done
serve_folder "$FEED_DIR"
FEED_URL="http://127.0.0.1:$SERVER_PORT/feed.xml"
# The iTunes search answers from the same server: /search serves this file.
export CORVELLUM_ITUNES_URL="http://127.0.0.1:$SERVER_PORT"
printf '{"resultCount":1,"results":[{"collectionName":"Local Test Cast","artistName":"Test Artist","feedUrl":"%s"}]}' \
    "$FEED_URL" >"$FEED_DIR/search"

mkdir -p "$UI_WORK/downloads"
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Downloads]
Path=$UI_WORK/downloads
OrganizeByFeed=1
INI
# dialog_gone: the Podcasts dialog closes within 3 s.
dialog_gone() {
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name '^Podcasts$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "Escape did not close the Podcasts dialog"
}

start_player
MAIN_WID=$WID
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open"
DIALOG_WID=$WID
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Podcasts" "table: Subscriptions:" \
    "table: Episodes:" "text: Description" "push button: Download" "push button: Download All" \
    "push button: Export OPML..." "push button: Refresh" "push button: Close" ||
    fail "the Subscriptions page has an unnamed or missing control"

# The Search page: Add URL with the fixture feed.
keys ctrl+Page_Down
sleep 0.5
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Podcasts" "text: Search iTunes:" \
    "push button: Search" "table: Results" "push button: Subscribe" \
    "push button: Import OPML..." "push button: Add URL..." ||
    fail "the Search page has an unnamed or missing control"
# The page change put the focus in the search field: search, preview the result (its first
# episode plays) and subscribe to it.
xdotool type --delay 20 "local cast"
keys Return
wait_for_line "Searching"
wait_for_line "1 result"
grep -q '^/search?term=local+cast&media=podcast' "$UI_WORK/requests.txt" ||
    fail "the search did not reach the iTunes host"
keys Return
wait_for_line "Loading preview"
wait_for_line "Playing"
for _ in $(seq 200); do grep -q '^/ep1.mp3' "$UI_WORK/requests.txt" && break; sleep 0.1; done
grep -q '^/ep1.mp3' "$UI_WORK/requests.txt" || fail "the preview did not play the first episode"
keys alt+u
wait_for_line "Subscribed"
# The same feed once more by URL is refused; the box names its fields.
keys alt+a
focus_new_window '^Add Podcast$' "the Add Podcast box did not open"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Add Podcast" "text: Feed URL:" "text: Username:" \
    "password text: Password:" >/dev/null || fail "the Add Podcast box has an unnamed control"
type_checked "Add Podcast" "$FEED_URL"
keys Return
wait_for_line "Fetching feed"
wait_for_line "Already subscribed or failed"
# A feed that is not there: the failure report opens in its viewer, Enter closes it.
xdotool windowfocus --sync "$DIALOG_WID"
keys alt+a
focus_new_window '^Add Podcast$' "the Add Podcast box did not open"
type_checked "Add Podcast" "http://127.0.0.1:$SERVER_PORT/missing.xml"
keys Return
wait_for_line "Failed to fetch feed"
focus_new_window '^Podcast Fetch Failed$' "the failure report did not open"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Podcast Fetch Failed" >"$UI_WORK/report.txt" ||
    fail "the failure report has an unnamed control"
grep -q "missing.xml" "$UI_WORK/report.txt" || { cat "$UI_WORK/report.txt" >&2; fail "no report"; }
keys Return
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Podcast Fetch Failed$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Podcast Fetch Failed$' >/dev/null 2>&1 &&
    fail "Enter did not close the failure report"
# A second feed, typed with a user name and password: they serve the fetch only.
SECOND_URL="http://127.0.0.1:$SERVER_PORT/second.xml"
xdotool windowfocus --sync "$DIALOG_WID"
keys alt+a
focus_new_window '^Add Podcast$' "the Add Podcast box did not open again"
type_checked "Add Podcast" "http://ann:s3cret@${SECOND_URL#http://}"
keys Return
wait_for_line "Podcast added"
grep -aq "/second.xml" "$UI_WORK"/prog/Corvellum.db* || fail "the second feed is not in the database"
! grep -aq "s3cret" "$UI_WORK"/prog/Corvellum.db* || fail "the password was stored"

# Back on the Subscriptions page: "Second Cast" (selected, as just added) moves to the top, then
# is unsubscribed after the question.
xdotool windowfocus --sync "$DIALOG_WID"
keys ctrl+Page_Up
sleep 0.5
keys ctrl+Up
wait_for_line "Second Cast moved to top"
keys Delete
focus_new_window '^Unsubscribe$' "the unsubscribe question did not come"
keys Return
wait_for_line "Unsubscribed"
xdotool windowfocus --sync "$DIALOG_WID"

# Enter on the remaining subscription loads its episodes.
keys Down
before=$(speech_lines)
keys Return
wait_for_line "Loading episodes..."
wait_for_line "3 episodes"
tail -n +"$((before + 1))" "$SPEECH" | head -n 1 | grep -qx "Loading episodes..." ||
    fail "\"Loading episodes...\" was not said first"

# The rows as a screen reader reads them: title, date, listening mark and snippet.
episode_rows() {
    /usr/bin/python3 - "$UI_HERE" >"$UI_WORK/rows.txt" <<'PY' || fail "episode rows not readable"
import sys
sys.path.insert(0, sys.argv[1])
import pyatspi
from atspi_common import open_window, walk
window = open_window("Podcasts", 10, 0.2, lambda app, w: w.name == "Podcasts")
rows = []
def visit(acc):
    if acc.getRole() == pyatspi.ROLE_TABLE and acc.name == "Episodes:":
        for cell in acc:
            if cell is not None and cell.getRole() == pyatspi.ROLE_TABLE_CELL:
                rows.append(cell.name)
walk(window, visit)
print("\n".join(rows))
sys.exit(0 if rows else 1)
PY
}
episode_rows
grep -qx "Mountain Echoes (07 May 2024) - Voices that come back from the hills." "$UI_WORK/rows.txt" ||
    { cat "$UI_WORK/rows.txt" >&2; fail "the second episode's row is not as expected"; }
grep -qx "Harbour Lights (08 May 2024) - Boats & lanterns at dusk." "$UI_WORK/rows.txt" ||
    { cat "$UI_WORK/rows.txt" >&2; fail "the first episode's row is not as expected"; }

# Down selects the second episode; Ctrl+Down moves the caret alone and Ctrl+Space checks the
# third as well. Enter plays both, in list order.
: >"$UI_WORK/requests.txt"
keys Down ctrl+Down ctrl+space
keys Return
wait_for_line "Playing 2 episodes"
for _ in $(seq 200); do grep -q '^/ep2_chapters.json' "$UI_WORK/requests.txt" && break; sleep 0.1; done
grep -q '^/ep2.mp3' "$UI_WORK/requests.txt" || fail "the first checked episode was not opened"
grep -q '^/ep2_chapters.json' "$UI_WORK/requests.txt" ||
    fail "the chapters of the playing episode were not fetched"
! grep -q '^/ep1.mp3' "$UI_WORK/requests.txt" || fail "an unchecked episode was opened"

# Up leaves the second episode alone selected; Download fetches it into the feed's folder and
# the end of the batch is said.
keys Up alt+d
wait_for_line "Downloading"
wait_for_line "Download complete"
keys ctrl+d
wait_for_line "No downloads running"
cmp -s "$FEED_DIR/ep2.mp3" "$UI_WORK/downloads/Local Test Cast/Mountain Echoes.mp3" ||
    fail "the downloaded episode is not the served file"

# Export OPML through the save box: Tab goes on from the episodes list (the mnemonic left
# the focus there) past the description, Download and Download All.
keys Tab Tab Tab Tab space
focus_new_window '^Export OPML$' "the Export OPML box did not open"
keys ctrl+a
xdotool type --delay 20 "$UI_WORK/subs.opml"
keys Return
wait_for_line "Exported 1 subscriptions"
grep -q "xmlUrl=\"$FEED_URL\"" "$UI_WORK/subs.opml" || fail "the feed is not in the OPML file"
xdotool windowfocus --sync "$DIALOG_WID"

# F5 reloads the feed: the previewed episode, left within its last minute, reads as played.
keys F5
wait_for_line "Loading episodes..."
for _ in $(seq 200); do [ "$(grep -cx "3 episodes" "$SPEECH")" = 2 ] && break; sleep 0.1; done
episode_rows
grep -qx "Harbour Lights (08 May 2024) (played) - Boats & lanterns at dusk." "$UI_WORK/rows.txt" ||
    { cat "$UI_WORK/rows.txt" >&2; fail "the previewed episode is not marked played"; }

keys Escape
dialog_gone
WID=$MAIN_WID
xdotool windowfocus --sync "$WID"
wait_for_title "Corvellum - ep2.mp3"
# The chapters that came with the episode: "." makes chapters the seek unit, Right moves on.
keys period
wait_for_line "1 chapter"
keys Right
wait_for_line "Chapter 2: Part 2"
stop_player

# A fresh profile (a second copy of the program) imports the file: the outline has a title, so
# nothing is fetched.
mkdir -p "$UI_WORK/fresh"
cp "$PLAYER" "$UI_WORK/fresh/corvellum"
PLAYER=$UI_WORK/fresh/corvellum
requests_before=$(wc -l <"$UI_WORK/requests.txt")
start_player
keys ctrl+shift+p
focus_new_window '^Podcasts$' "the Podcasts dialog did not open in the fresh profile"
DIALOG_WID=$WID
keys ctrl+Page_Down
sleep 0.5
keys alt+i
focus_new_window '^Import OPML$' "the Import OPML box did not open"
# Typing a path that starts with "/" opens the chooser's location field by itself.
xdotool type --delay 20 "$UI_WORK/subs.opml"
keys Return
wait_for_line "Importing feeds"
wait_for_line "Imported 1 feeds"
[ "$(wc -l <"$UI_WORK/requests.txt")" = "$requests_before" ] ||
    fail "importing a titled outline fetched the feed"
xdotool windowfocus --sync "$DIALOG_WID"
keys Escape
dialog_gone
# This player is ended by a signal: after the Import OPML file chooser, under Xvfb without a
# window manager, its main window often does not act on Alt+F4 (not explained yet; the first
# player, whose last file chooser was followed by more work in the dialog, closes normally).
kill "$PLAYER_PID"
wait_for_exit "$PLAYER_PID" || kill -9 "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null || true
PLAYER_PID=
echo PASS
