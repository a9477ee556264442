# What the Radio dialog says about a station it plays, and a failure that comes later than the
# keys: Enter on a station says "Playing" and its name once the stream runs; a station whose
# server gives up after a while is said to have failed without a box, the key pressed meanwhile
# moves in the results list, the next Enter plays the next station, and the focus stays on the
# list. The pages change with Ctrl+Page Up/Down and Ctrl+Tab from the lists as from the other
# controls.
source "$UI_LIB"

make_tone tone.wav 20 440
ffmpeg -loglevel error -i "$UI_WORK/media/tone.wav" -c:a libmp3lame -b:a 64k "$UI_WORK/media/tone.mp3"
cat >"$UI_WORK/radio_server.py" <<'PY'
import os, sys, time
sys.path.insert(0, sys.argv[2])
from station_server import answer, listen, serve
work = sys.argv[1]
audio = open(os.path.join(work, "media", "tone.mp3"), "rb").read()
srv, base = listen()
def route(conn, target, request):
    if target.startswith("/json/countries"):
        answer(conn, "application/json", b'[{"name":"Testland","stationcount":2}]')
    elif target.startswith("/json/stations/search"):
        rows = ('[{"name":"Dead FM","url":"%s/dead.mp3","url_resolved":"","country":"Testland",'
                '"codec":"MP3","bitrate":64},'
                '{"name":"Test Live","url":"%s/live.mp3","url_resolved":"","country":"Testland",'
                '"codec":"MP3","bitrate":64}]' % (base, base))
        answer(conn, "application/json", rows.encode())
    elif target.startswith("/dead.mp3"):
        time.sleep(1.2)  # a station that never answers, found out after the keys went on
    elif target.startswith("/live.mp3"):
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n")
        conn.sendall(audio)
    else:
        answer(conn, "text/html", b"<html>not here</html>")
serve(work, srv, route)
PY
start_server python3 "$UI_WORK/radio_server.py" "$UI_WORK" "$UI_HERE/tools"
export CORVELLUM_RADIOBROWSER_URL=http://127.0.0.1:$SERVER_PORT

start_player
MAIN_WID=$WID
keys ctrl+r
focus_dialog "Internet Radio"
keys ctrl+Page_Down
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "text: Search" || fail "search field"
xdotool type --delay 80 "fm"
keys Return
wait_for_line "Found 2 stations"
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Stations:" || fail "results"

# Enter on the dead station, Down a moment later while it is still being opened.
windows=$(xdotool search --onlyvisible --name '^Corvellum' 2>/dev/null | wc -l)
keys Return
sleep 0.2
keys Down
for _ in $(seq 150); do
    grep -q "^Cannot play URL:" "$SPEECH" && break
    sleep 0.1
done
grep -q "^Cannot play URL:" "$SPEECH" || fail "the failure was not said"
[ "$(xdotool search --onlyvisible --name '^Corvellum' 2>/dev/null | wc -l)" = "$windows" ] ||
    fail "an error box came up"
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Stations:" ||
    fail "the focus left the results after the failure"
# Down moved to the live station: Enter plays it, and says so.
keys Return
for _ in $(seq 150); do
    grep -qx "Playing Test Live" "$SPEECH" && break
    sleep 0.1
done
grep -qx "Playing Test Live" "$SPEECH" || fail "the started station was not said"
grep -q '^/live.mp3$' "$UI_WORK/requests.txt" || fail "the second station was not asked for"
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Stations:" ||
    fail "the focus left the results"

# The pages change from the lists too, one with rows in it included: Ctrl+Page Up from the
# results, Ctrl+Page Down and Ctrl+Tab from the favorites.
keys alt+f
wait_for_line "Added to favorites"
keys ctrl+Page_Up
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Favorites" ||
    fail "Ctrl+Page Up from the results"
keys ctrl+Page_Down
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "text: Search" ||
    fail "Ctrl+Page Down from the favorites"
keys ctrl+Page_Up
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Favorites" ||
    fail "Ctrl+Page Up from the search field"
keys ctrl+Tab
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "text: Search" ||
    fail "Ctrl+Tab from the favorites"

# A station added by hand: the focus comes back to the favorites, on its row.
keys ctrl+Page_Up
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Favorites" || fail "favorites"
keys alt+a
focus_new_window '^Add Radio Station$' "Add Radio Station did not open" tail
xdotool type --delay 40 "Hand FM"
keys Tab
xdotool type --delay 20 "http://127.0.0.1:$SERVER_PORT/live.mp3"
keys Return
wait_for_line "Station added"
/usr/bin/python3 "$UI_HERE/atspi_focus.py" "Internet Radio" "table: Favorites / Hand FM" ||
    fail "the focus is not on the station added"
keys Escape
WID=$MAIN_WID
xdotool windowfocus --sync "$WID"
stop_player
echo PASS
