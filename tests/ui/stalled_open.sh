# A station that accepts the connection and sends nothing: the window keeps answering. The
# elapsed-time key and Ctrl+Up are said within the first second while the server still holds
# the open; Escape abandons it, and a second station plays once its server answers.
source "$UI_LIB"

# The server holds every connection until the file "release" appears, then answers with a tone.
make_tone tone.wav 20 440
ffmpeg -loglevel error -i "$UI_WORK/media/tone.wav" -c:a libmp3lame -b:a 64k "$UI_WORK/media/tone.mp3"
cat >"$UI_WORK/hold_server.py" <<'PY'
import os, sys, time
sys.path.insert(0, sys.argv[2])
from station_server import answer, listen, serve
work = sys.argv[1]
audio = open(os.path.join(work, "media", "tone.mp3"), "rb").read()
srv, _ = listen()
def route(conn, target, request):
    while not os.path.exists(os.path.join(work, "release")):
        time.sleep(0.05)
    answer(conn, "audio/mpeg", audio)
serve(work, srv, route)
PY
start_server python3 "$UI_WORK/hold_server.py" "$UI_WORK" "$UI_HERE/tools"
PORT=$SERVER_PORT

start_player "http://127.0.0.1:$PORT/held.mp3"
keys ctrl+shift+e
keys ctrl+Up
wait_for_line "Connecting..."
wait_for_line "Volume 100%"
[ ! -e "$UI_WORK/release" ] || fail "the server was released too early"
# Both were said while the server still held the open, and nothing plays yet.
grep -qx "Connecting..." "$SPEECH" || fail "elapsed time not answered during the open"

# Escape abandons the open; Play (x) starts it again, and it plays once the server answers.
keys Escape
sleep 0.5
keys x
sleep 0.3
touch "$UI_WORK/release"
played=
for _ in $(seq 40); do
    sleep 0.5
    keys ctrl+shift+e
    sleep 0.2
    if tail -n 1 "$SPEECH" | grep -Eq '^[0-9]+:[0-9]{2}'; then played=1; break; fi
done
[ -n "$played" ] || fail "the station did not play after its server answered"
stop_player
