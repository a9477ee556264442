# What Orca says as a user meets the player: the window at start, the menu bar on F10, a check
# box and a text field of the Options dialog, and the status bar.
source "$UI_LIB"
source "$UI_HERE/orca_lib.sh"
trap stop_orca EXIT
make_tone tone.wav 60 440
start_orca
n=$(mark)
start_player "$UI_WORK/media/tone.wav"
settle
echo "== start"; said_since "$n"
n=$(mark); keys F10; settle; keys Down; settle; keys Escape; settle
echo "== menu"; said_since "$n"
n=$(mark); keys Insert+KP_Enter Insert+KP_Enter; settle
echo "== status"; said_since "$n"
n=$(mark); keys ctrl+comma; settle; keys ctrl+Next; settle; keys Tab; settle
echo "== options text"; said_since "$n"
n=$(mark); keys ctrl+Tab ctrl+Tab; settle; keys Tab; settle
echo "== options check"; said_since "$n"
n=$(mark); keys KP_Enter; settle
echo "== where am i"; said_since "$n"
