# The Radio dialog (Ctrl+R) against a local station directory: a search says "Searching" and
# then the count, Enter on the row resolves its playlist link and plays the stream (whose ICY
# title reaches the window title), "Add to Favorites" stores it, Ctrl+D then refuses it as a
# favorite already, and the reopened dialog lists it first. Every shown control has a name.
source "$UI_LIB"

make_tone tone.wav 20 440
ffmpeg -loglevel error -i "$UI_WORK/media/tone.wav" -c:a libmp3lame -b:a 64k "$UI_WORK/media/tone.mp3"
cat >"$UI_WORK/radio_server.py" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
from station_server import answer, listen, serve
work = sys.argv[1]
audio = open(os.path.join(work, "media", "tone.mp3"), "rb").read()
srv, base = listen()
METAINT = 8000
def stream(conn, icy):
    head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
    if icy:
        head += "icy-name: Loopback FM\r\nicy-metaint: %d\r\n" % METAINT
    conn.sendall((head + "\r\n").encode())
    meta = b"StreamTitle='Tester - Loop Song';"
    meta += b"\0" * (-len(meta) % 16)
    block = bytes([len(meta) // 16]) + meta
    data = audio * 4
    pos = 0
    while pos < len(data):
        piece = data[pos:pos + METAINT]
        pos += METAINT
        conn.sendall(piece + (block if icy and len(piece) == METAINT else b""))
def route(conn, target, request):
    if target.startswith("/json/countries"):
        answer(conn, "application/json", b'[{"name":"Testland","stationcount":1}]')
    elif target.startswith("/json/stations/search"):
        station = ('[{"name":"Loopback FM","url":"%s/live.pls","url_resolved":"",'
                   '"country":"Testland","codec":"MP3","bitrate":64}]' % base)
        answer(conn, "application/json", station.encode())
    elif target.startswith("/live.pls"):
        answer(conn, "audio/x-scpls", ("[playlist]\nFile1=%s/stream.mp3\n" % base).encode())
    elif target.startswith("/stream.mp3"):
        stream(conn, "icy-metadata: 1" in request.lower())
    else:
        answer(conn, "text/html", b"<html>not here</html>")
serve(work, srv, route)
PY
start_server python3 "$UI_WORK/radio_server.py" "$UI_WORK" "$UI_HERE/tools"
PORT=$SERVER_PORT
export CORVELLUM_RADIOBROWSER_URL=http://127.0.0.1:$PORT

# gone TITLE: waits up to 5 s for the window to close.
gone() {
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0
        sleep 0.1
    done
    fail "Escape left $1 open"
}
start_player
keys ctrl+r
focus_dialog "Internet Radio"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Internet Radio" "table: Favorites" \
    "push button: Add..." "push button: Import..." "push button: Export..." \
    "push button: Close" || fail "Favorites page"
grep -q '^/json/countries?hidebroken=true&order=stationcount&reverse=true$' \
    "$UI_WORK/requests.txt" || fail "the country list was not asked for"

# To the Search page, whose search field takes the focus.
keys ctrl+Page_Down
sleep 0.5
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Internet Radio" "text: Search" \
    "push button: Search" "table: Stations:" "push button: Add to Favorites" ||
    fail "Search page"
xdotool type --delay 80 "loop"
keys Return
wait_for_line "Searching"
wait_for_line "Found 1 stations"
grep -q '^/json/stations/search?limit=100&hidebroken=true&name=loop$' "$UI_WORK/requests.txt" ||
    fail "search request: $(cat "$UI_WORK/requests.txt")"

# Enter on the row: the playlist link is resolved on a worker and the stream plays.
keys Return
played=
for _ in $(seq 60); do
    title=$(xdotool getwindowname "$WID" 2>/dev/null || true)
    case "$title" in *"Tester - Loop Song"*) played=1; break ;; esac
    sleep 0.25
done
[ -n "$played" ] || fail "the stream's title never came (title '$title')"
grep -q '^/live.pls$' "$UI_WORK/requests.txt" || fail "the playlist link was not resolved"

# Add to Favorites stores the resolved stream, not the playlist link.
keys Tab space
wait_for_line "Added to favorites"
keys Escape
gone "Internet Radio"

# Ctrl+D on the playing stream: it is a favorite already (compared without case).
xdotool windowfocus --sync "$WID"
keys ctrl+d
wait_for_line "Stream already in favorites"

keys ctrl+r
focus_dialog "Internet Radio"
keys F2
focus_dialog "Edit Station"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Edit Station" "text: Station name: = Loopback FM" \
    "text: Stream URL: = http://127.0.0.1:$PORT/stream.mp3" || fail "the favorite is not listed first"
# A name of only spaces changes nothing and says nothing.
keys ctrl+a BackSpace space space Return
gone "Edit Station"
focus_dialog "Internet Radio"
before=$(speech_lines)
keys F2
focus_dialog "Edit Station"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Edit Station" "text: Station name: = Loopback FM" \
    >/dev/null || fail "a blank edit changed the favorite"
keys Escape
gone "Edit Station"
[ "$(speech_lines)" = "$before" ] || fail "a blank edit was announced"
focus_dialog "Internet Radio"
keys Delete
wait_for_line "Station removed"
keys Escape
gone "Internet Radio"
xdotool windowfocus --sync "$WID"
stop_player
echo PASS
