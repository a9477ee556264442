# A file manager's double-click while the player shows an error box: the file waits for the box
# and plays when it closes, instead of starting unseen behind it or being lost. A URL handed over
# the same way opens like Open URL.
source "$UI_LIB"
make_tone a.wav 20 330
printf 'not audio at all' >"$UI_WORK/media/bad.wav"

start_player "$UI_WORK/media/bad.wav"
MAIN=$WID
# The failed open's box is a second visible window with the caption "Corvellum".
visible() { xdotool search --onlyvisible --name '^Corvellum' 2>/dev/null | sort -u; }
BOX=
for _ in $(seq 100); do
    BOX=$(visible | grep -vx "$MAIN" | head -n1 || true)
    [ -n "$BOX" ] && break
    sleep 0.1
done
[ -n "$BOX" ] || fail "no error box for the broken file"

timeout 10 "$PLAYER" "$UI_WORK/media/a.wav" || fail "the second instance did not hand over"
# Well past the batch delay: still nothing behind the box.
sleep 1.5
visible | grep -qx "$BOX" || fail "the box went away by itself"
wait_for_title "Corvellum"

xdotool windowfocus --sync "$BOX" 2>/dev/null || true
keys Return
wait_for_title "Corvellum - a.wav"

# A station address given to a second instance is not dropped for not being a file.
ffmpeg -loglevel error -i "$UI_WORK/media/a.wav" -c:a libmp3lame -b:a 64k "$UI_WORK/media/b.mp3"
serve_folder "$UI_WORK/media"
timeout 10 "$PLAYER" "http://127.0.0.1:$SERVER_PORT/b.mp3" ||
    fail "the second instance did not hand the URL over"
wait_for_title "Corvellum - b.mp3"

stop_player
echo PASS
