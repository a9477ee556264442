# Under weston with the desktop portal's GlobalShortcuts interface (a stand-in portal on the
# session bus): the saved hotkey is proposed to the portal with its trigger, and pressing it
# there runs its action; the player's close ends the binding.
source "$UI_LIB"
PORTAL=$UI_WORK/portal.txt
start_stand_in fake_shortcuts_portal.py "$PORTAL"
# Ctrl+Shift+P bound to Next Track.
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Hotkeys]
Enabled=1
Count=1
Hotkey0=6,80,5
INI
make_tone one.wav 30 440
make_tone two.wav 30 660
start_player "$UI_WORK/media/one.wav" "$UI_WORK/media/two.wav"
NAME="action5-CTRL+SHIFT+p"
for _ in $(seq 100); do grep -q "^bind " "$PORTAL" && break; sleep 0.1; done
grep -q "^bind .* $NAME|Next Track|CTRL+SHIFT+p$" "$PORTAL" ||
    fail "the hotkey was not proposed to the portal: $(cat "$PORTAL")"
[ "$(grep -c '^bind ' "$PORTAL")" = 1 ] || fail "bound more than the user's hotkey: $(cat "$PORTAL")"

gdbus call --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop \
    --method io.github.quillhaven.Corvellum.TestPortal.Press "$NAME" >/dev/null ||
    fail "the stand-in portal could not press $NAME"
$ATSPI shown '^Corvellum - two.wav$' >/dev/null || fail "the portal's hotkey did not reach the player"

# The player's close ends its portal session.
stop_player
session=$(sed -n 's/^session //p' "$PORTAL" | tail -n 1)
wait_for_file_line "$PORTAL" "closed $session" || fail "the session outlived the player: $(cat "$PORTAL")"
echo PASS
