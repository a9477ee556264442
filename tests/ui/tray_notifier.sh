# Where a StatusNotifierItem host runs, Ctrl+H hides the window into a StatusNotifierItem named
# Corvellum (no XEmbed tray here), and the window comes back when another start asks for it.
source "$UI_LIB"
WATCH=$UI_WORK/watcher.txt
start_stand_in fake_sni_watcher.py "$WATCH"
make_tone tone.wav 30 440
start_player "$UI_WORK/media/tone.wav"
wait_for_title "Corvellum - tone.wav"
keys ctrl+h
for _ in $(seq 200); do
    grep -q "^item " "$WATCH" && break
    sleep 0.1
done
grep -q "^item .* Corvellum$" "$WATCH" || fail "no StatusNotifierItem: $(cat "$WATCH")"
grep -qxF "No system tray, window not hidden" "$SPEECH" && fail "the hide was refused"
sleep 0.5
xdotool search --onlyvisible --name '^Corvellum' >/dev/null && fail "the window is still shown"
# A second start hands over to this one, which shows its window again.
timeout 10 "$PLAYER" >/dev/null 2>&1 || fail "a second start did not hand over"
focus_new_window '^Corvellum' "the window did not come back from the notification area"
stop_player
echo PASS
