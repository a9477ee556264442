# Where am I during playback, its double press spelling the path, the sleep timer said in it,
# and the message history: repeat-last says a volume change again, and browsing back says ages.
source "$UI_LIB"
make_tone tone.wav 40 440
setxkbmap us
start_player "$UI_WORK/media/tone.wav"
wait_for_title "Corvellum - tone.wav"

# wait_for_match REGEX: up to 5 s for a line of the speech log matching the extended regex.
wait_for_match() {
    for _ in $(seq 200); do
        grep -Eq -- "$1" "$SPEECH" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "nothing said matching '$1'"
}

# The key right of U: one sentence with the state, the title, the times and the track.
sleep 1.2
keys i
wait_for_match '^Playing, tone\.wav, 0:0[0-9] of 0:40, track 1 of 1$'

# Twice within a second: the path, spelled.
keys i i
wait_for_match '^slash t m p slash c o r v e l l u m dash u i dot '

# The sleep timer is said when set and then in where am I.
keys s
wait_for_line "Sleep in 15 minutes"
sleep 1.2
keys i
wait_for_match '^Playing, tone\.wav, 0:[0-9]{2} of 0:40, track 1 of 1, sleep timer 15 minutes$'
keys s s s s s s
wait_for_line "Sleep timer off"

# Repeat last: the volume change is said again, word for word.
keys ctrl+Down
wait_for_line "Volume 98%"
before=$(grep -cxF "Volume 98%" "$SPEECH")
keys F2
for _ in $(seq 200); do
    [ "$(grep -cxF "Volume 98%" "$SPEECH")" -gt "$before" ] && break
    sleep 0.1
done
[ "$(grep -cxF "Volume 98%" "$SPEECH")" -gt "$before" ] || fail "F2 did not repeat 'Volume 98%'"

# Back through the history with ages: the message before the volume is the timer's last word.
keys F3
wait_for_match '^(just now|[0-9]+ seconds ago): Sleep timer off$'
keys F4
wait_for_match '^(just now|[0-9]+ seconds ago): Volume 98%$'
keys F4
wait_for_match '^No newer messages, (just now|[0-9]+ seconds ago): Volume 98%$'

# Shift+F2: the history for review, newest first and selected, every control named.
keys shift+F2
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Message History" \
    "table: Messages, newest first (Ctrl+C to copy):" "push button: Copy" \
    "push button: Close" || fail "Message History dialog"
rows=$(/usr/bin/python3 "$UI_HERE/../ui_dialogs/atspi_check.py" rows "Message History")
echo "$rows" | sed -n 1p | grep -Eq '^\*(just now|[0-9]+ seconds ago): Volume 98%' ||
    fail "newest message not first and selected: $rows"
echo "$rows" | sed -n 2p | grep -Eq '^ (just now|[0-9]+ seconds ago): Sleep timer off' ||
    fail "older message not second: $rows"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Message History$' | tail -n1)"
keys Escape
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Message History$' >/dev/null || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Message History$' >/dev/null && fail "Escape left it open"
xdotool windowfocus --sync "$WID"
stop_player
