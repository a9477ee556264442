# The audio device menu (A) opens with the device in use selected, so the screen reader reads a
# device at once rather than a bare "menu".
source "$UI_LIB"
make_tone tone.wav 30 440
start_player "$UI_WORK/media/tone.wav"
wait_for_title "Corvellum - tone.wav"
keys a
found=
for _ in $(seq 50); do
    found=$(/usr/bin/python3 - "$UI_HERE" <<'PY'
import sys, pyatspi
sys.path.insert(0, sys.argv[1])
from atspi_common import walk
items = []
for app in pyatspi.Registry.getDesktop(0):
    if app is None or (app.name or "").lower() != "corvellum":
        continue
    def visit(acc):
        states = acc.getState()
        if acc.getRole() == pyatspi.ROLE_CHECK_MENU_ITEM and \
                states.contains(pyatspi.STATE_SHOWING):
            items.append((acc.name, states.contains(pyatspi.STATE_SELECTED)))
    for window in app:
        walk(window, visit)
print(" ".join(name for name, selected in items if selected) if items else "")
PY
)
    [ -n "$found" ] && break
    sleep 0.2
done
[ -n "$found" ] || fail "the device menu opened with no device selected"
echo "selected: $found"
keys Escape
stop_player
echo PASS
