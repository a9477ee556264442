# Song History: named controls, newest title first, Ctrl+C says "Song copied", Clear asks and
# empties the list. Bookmarks: "Current file" lists the current entry's bookmarks whatever the
# letter case, Delete removes one, "All bookmarks" lists the rest, Enter jumps and closes.
open_dialog history "Song History"
check names "Song History" \
    "table: Recent songs captured from stream metadata (Ctrl+C to copy):" \
    "push button: Copy" "push button: Clear" "push button: Close" || fail "Song History names"
shown=$(check rows "Song History")
[ "$(echo "$shown" | sed -n 1p | cut -f1)" = "*Artist B - Second song" ] || fail "newest first: $shown"
[ "$(echo "$shown" | sed -n 2p | cut -f1)" = " Artist A - First song" ] || fail "older second: $shown"
keys ctrl+c
wait_for_line "$SPEECH" "Song copied"
keys alt+l
focus_window "Song History"  # the question box has the dialog's caption
check labels alert | grep -qxF "Clear all song history?" || fail "no question before clearing"
keys Return
expect_rows "Song History"
keys Escape
wait_closed

open_dialog bookmarks "Bookmarks"
check names "Bookmarks" "combo box: Show:" \
    "table: Enter = jump, Delete = remove, Escape = close" "push button: Close" ||
    fail "Bookmarks names"
shown=$(check rows Bookmarks | cut -c2- | sort | tr '\n' '|')
[ "$shown" = "TWO.mp3 @ 0:12|two.mp3 @ 1:05|" ] || fail "Current file: $shown"
keys Delete
wait_for_line "$SPEECH" "Bookmark removed"
[ "$(check rows Bookmarks | wc -l)" = 1 ] || fail "after Delete: $(check rows Bookmarks)"
keys shift+Tab Down
sleep 0.5
[ "$(check rows Bookmarks | wc -l)" = 2 ] || fail "All bookmarks: $(check rows Bookmarks)"
# The focus went back to the list. Bookmarks made in the same second have no set order: find
# the row of the file that is not in the playlist, jump to it, and the playlist is replaced.
row=$(check rows Bookmarks | grep -n "other.mp3 @ 0:30" | cut -d: -f1)
[ -n "$row" ] || fail "other.mp3 not listed"
keys Home
[ "$row" = 1 ] || keys Down
keys Return
wait_closed
[ "$(cat "$RESULT")" = "jump 2 0 /music/other.mp3 30" ] || fail "jump"
echo PASS
