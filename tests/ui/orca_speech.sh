# What Orca says as a user meets the player: the window at start, the menu bar on F10 (its keys
# go to the menu, not to the player), a text field and a check box of the Options dialog
# (reached with Ctrl+PageDown and Ctrl+Tab), and the status bar.
source "$UI_LIB"
source "$UI_HERE/orca_lib.sh"
trap stop_orca EXIT
# Ten minutes, so that it still plays at the last step on a slow machine (Orca takes seconds
# per step there); mono at a low rate keeps the file small.
sox -n -r 8000 -c 1 -b 16 "$UI_WORK/media/tone.wav" synth 600 sine 440 vol 0.2
start_orca

n=$(mark)
start_player "$UI_WORK/media/tone.wav"
# The player says the title once; Orca reads the focused panel with the state.
expect_said "$n" "Playing: tone.wav"
spoken_since "$n" | grep -qF "Corvellum - tone.wav" || orca_fail "the window title was not said"

n=$(mark)
keys F10
settle
expect_said "$n" "File menu"
n=$(mark)
keys Down
settle
expect_said "$n" "Open"
keys Escape
settle
spoken_since "$n" | grep -qF "Volume" && orca_fail "a key in the menu reached the player"
# Escape closed the menu: the focus is back on the panel, which Orca reads again.
expect_said "$n" "Playing: tone.wav"

# Alt alone opens the menu bar too.
n=$(mark)
keys alt
settle
expect_said "$n" "File menu"
keys Escape
settle

# Orca's "read status bar": Insert+KP_Enter twice.
n=$(mark)
xdotool key --delay 80 Insert+KP_Enter Insert+KP_Enter
settle
expect_said "$n" "/ 10:00"
expect_said "$n" "status"

n=$(mark)
keys ctrl+comma
settle
expect_said "$n" "Options dialog"
keys ctrl+Next
settle
n=$(mark)
keys Tab
settle
expect_said "$n" "Output folder: text"

keys ctrl+Tab ctrl+Tab
settle
n=$(mark)
keys Tab
settle
expect_said "$n" "Announce track changes check box"
expect_not_said "$n" "Configure speech feedback"
# Orca's "read title" (Insert+KP_Enter) names the dialog.
n=$(mark)
keys Insert+KP_Enter
settle
expect_said "$n" "Options"
# Back in the main window, Orca reads the panel with the state again.
n=$(mark)
keys Escape
settle
expect_said "$n" "Playing: tone.wav"
# One focus change, one focus event: an object that gains the focus again with no loss of it and
# no other gain in between had its focus change reported twice. Read from the events Orca took
# in, in order (its own "duplicate" notice also names a real loss and gain that it reads late on
# a busy machine).
twice=$(sed -n 's/.*Dequeued object:state-changed:focused \(\[.*\]\) (\([01]\),.*/\2 \1/p' \
    "$UI_WORK/orca-debug.out" | awk '
        { gained = substr($0, 1, 1) == "1"; object = substr($0, 3) }
        gained && object == focus { print object; exit }
        gained { focus = object }
        !gained && object == focus { focus = "" }')
[ -z "$twice" ] || orca_fail "a focus change was reported twice: $twice"
stop_player
echo PASS
