# Playlist Manager: named controls; Alt+Down moves the selected row, follows it and says where
# it went; Alt+Up at the top does nothing; Delete removes; Enter plays the caret row and closes.
open_dialog playlist "Playlist Manager"
check names "Playlist Manager" "table: Playlist" "push button: Save..." "push button: Close" ||
    fail "Playlist Manager names"
# Opens on the entry in play (the second).
expect_rows "Playlist Manager" " 1. one.mp3" "*2. two.mp3" " 3. three.mp3" " 4. four.mp3" " 5. five.mp3"

keys alt+Down
wait_for_line "$SPEECH" "3. two.mp3"
expect_rows "Playlist Manager" " 1. one.mp3" " 2. three.mp3" "*3. two.mp3" " 4. four.mp3" " 5. five.mp3"

# Two rows moved together stay selected.
keys shift+Down alt+Up
wait_for_line "$SPEECH" "2. two.mp3"
expect_rows "Playlist Manager" " 1. one.mp3" "*2. two.mp3" "*3. four.mp3" " 4. three.mp3" " 5. five.mp3"

keys Home alt+Up
sleep 0.5
[ "$(wc -l <"$SPEECH")" = 2 ] || fail "Alt+Up on the first row said something"
expect_rows "Playlist Manager" "*1. one.mp3" " 2. two.mp3" " 3. four.mp3" " 4. three.mp3" " 5. five.mp3"

keys End Delete
wait_for_line "$SPEECH" "1 removed"
expect_rows "Playlist Manager" " 1. one.mp3" " 2. two.mp3" " 3. four.mp3" "*4. three.mp3"

keys Up Return
wait_closed
# The entry in play (two.mp3) moved to row 1 (0-based) and was followed there.
[ "$(cat "$RESULT")" = "play 2
/music/one.mp3
/music/two.mp3
/music/four.mp3
/music/three.mp3
current 1" ] || fail "playlist after the dialog"

# Escape closes the dialog from any control, here from Save...
open_dialog playlist "Playlist Manager"
keys Tab
keys Escape
wait_closed
echo PASS
