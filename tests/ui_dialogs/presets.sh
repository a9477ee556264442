# Effect presets: the menu opens on its first item, so Return alone picks it. With none saved
# the menu offers only saving; the Save Effect Preset box is named, and a typed name is cleaned
# and saved; the next menus load and delete it.
open_dialog presets "Corvellum dialogs"
sleep 0.5
keys Return
focus_window "Save Effect Preset"
check names "Save Effect Preset" "text: Preset name:" "push button: OK" "push button: Cancel" ||
    fail "Save Effect Preset names"
xdotool type --delay 60 "  Night [x]=1 "
keys Return
wait_for_line "$SPEECH" "Saved preset Night _x__1"
wait_closed

open_dialog presets "Corvellum dialogs"
sleep 0.5
keys Return
wait_for_line "$SPEECH" "Loaded preset Night _x__1"
wait_closed

open_dialog presets "Corvellum dialogs"
sleep 0.5
keys Down Right Return
wait_for_line "$SPEECH" "Deleted preset Night _x__1"
wait_closed
grep -qi "^Count=0" "$DIALOGS_WORK/Corvellum.ini" || fail "the preset list is not empty"

# Escape cancels the box and saves nothing.
open_dialog presets "Corvellum dialogs"
sleep 0.5
keys Return
focus_window "Save Effect Preset"
keys Escape
wait_closed
[ "$(wc -l <"$SPEECH")" = 3 ] || fail "something was said after Escape"
echo PASS
