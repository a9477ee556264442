# Announcements through the screen reader: with Output=screen-reader Orca says the volume once in
# its own voice (the player's speech-dispatcher connection says nothing), shows it on the braille
# line and keeps it in its notification list; with Output=speech nothing of that happens; with
# the speech server gone Orca stands in and says why once; in `both` it is said once.
source "$UI_LIB"
source "$UI_HERE/orca_lib.sh"
trap stop_orca EXIT
# The braille monitor shows Orca's braille line in a window; its flash of a notification lasts
# long enough here for a loaded machine to read it.
export ORCA_SCENARIO_SETTINGS='{"enableBrailleMonitor": true, "brailleFlashTime": 60000}'
NOTICES=$UI_WORK/orca-notices.txt
export ORCA_SCENARIO_NOTICES=$NOTICES
make_tone tone.wav 60 440
start_orca

# count_said WHO N TEXT: how many utterances of WHO (ORCA or PLAYER) after mark N are exactly TEXT.
count_said() {
    tail -n +"$(($2 + 1))" "$SPOKEN" | sed -n "s/^[0-9:.]* START $1 \[[^]]*\] //p" |
        grep -cxF -- "$3" || true
}

# volume_down_with OUTPUT [ENV...]: a player with [Speech] Output=OUTPUT (and the environment
# given) at its start, settled, then Ctrl+Down; leaves the mark before the key in $n.
volume_down_with() {
    local output=$1
    echo "player with Output=$output $*"
    shift
    printf '[Speech]\nOutput=%s\n' "$output" >"$UI_WORK/prog/Corvellum.ini"
    : >"$SPEECH"
    env "$@" "$PLAYER" --speech-log "$SPEECH" "$UI_WORK/media/tone.wav" \
        >"$UI_WORK/player.out" 2>&1 &
    PLAYER_PID=$!
    focus_new_window '^Corvellum' "the main window did not appear"
    # The window title said on the first activation shows the announcer runs; the title with
    # the file's name shows the file is open.
    local title=
    for _ in $(seq 300); do
        title=$(xdotool getwindowname "$WID" 2>/dev/null || true)
        [ -s "$SPEECH" ] && [ "$title" = "Corvellum - tone.wav" ] && break
        sleep 0.1
    done
    [ -s "$SPEECH" ] || fail "the player announced nothing at its start"
    [ "$title" = "Corvellum - tone.wav" ] || fail "the file did not open: title '$title'"
    settle
    n=$(mark)
    keys ctrl+Down
}

# Output=screen-reader: Orca says it, once, and the player's own voice is silent.
volume_down_with screen-reader
expect_said "$n" "Volume 98%"
line=$(/usr/bin/python3 "$UI_HERE/tools/braille_line.py" 30 "Volume 98%") ||
    orca_fail "the braille line did not show 'Volume 98%': '$line'"
echo "braille line: $line"
settle
echo "screen-reader, after Ctrl+Down: $(spoken_since "$n" | tr '\n' '|')"
[ "$(count_said ORCA "$n" "Volume 98%")" = 1 ] ||
    orca_fail "Orca did not say 'Volume 98%' exactly once: $(said_since "$n" | tr '\n' '|')"
[ "$(count_said PLAYER "$n" "Volume 98%")" = 0 ] ||
    orca_fail "the player's own voice said it too: $(spoken_since "$n" | tr '\n' '|')"
wait_for_file_line "$NOTICES" "Volume 98%" ||
    orca_fail "Orca's notification list lacks it: $(tr '\n' '|' <"$NOTICES")"
[ "$(grep -cxF "Volume 98%" "$NOTICES")" = 1 ] || orca_fail "listed twice: $(tr '\n' '|' <"$NOTICES")"
# The speech log and the message history are as before: F2 says it again, through Orca.
wait_for_line "Volume 98%"
n=$(mark)
keys F2
expect_said "$n" "Volume 98%"
# Orca's "read status bar" reads the status, not old announcements.
settle
n=$(mark)
xdotool key --delay 80 Insert+KP_Enter Insert+KP_Enter
expect_said "$n" "status"
expect_not_said "$n" "Volume"
stop_player
listed=$(wc -l <"$NOTICES")

# Output=speech: the player's own voice, as before; Orca neither says nor lists it.
volume_down_with speech
for _ in $(seq 100); do
    [ "$(count_said PLAYER "$n" "Volume 98%")" = 1 ] && break
    sleep 0.1
done
settle
[ "$(count_said PLAYER "$n" "Volume 98%")" = 1 ] ||
    orca_fail "the player did not say 'Volume 98%' once: $(spoken_since "$n" | tr '\n' '|')"
expect_not_said "$n" "Volume 98%"
echo "speech, after Ctrl+Down: $(spoken_since "$n" | tr '\n' '|')"
[ "$(wc -l <"$NOTICES")" = "$listed" ] || orca_fail "a notification came: $(tail -n 1 "$NOTICES")"
stop_player

# Output=both with Orca running: said once, by Orca.
volume_down_with both
expect_said "$n" "Volume 98%"
settle
[ "$(count_said ORCA "$n" "Volume 98%")" = 1 ] && [ "$(count_said PLAYER "$n" "Volume 98%")" = 0 ] ||
    orca_fail "in both, not said once by Orca: $(spoken_since "$n" | tr '\n' '|')"
echo "both, after Ctrl+Down: $(spoken_since "$n" | tr '\n' '|')"
stop_player

# No speech server for the player: Orca stands in, says why once, and the log tells.
volume_down_with speech SPEECHD_ADDRESS="unix_socket:$UI_WORK/run/no-speechd.sock"
expect_said "$n" "Volume 98%"
settle
said_since 0 | grep -c "Speech server not available" | grep -qx 1 ||
    orca_fail "the stand-in was not said once: $(said_since 0 | grep -F "Speech server" | tr '\n' '|')"
grep -q "announcements go to it" "$XDG_STATE_HOME/Corvellum/corvellum.log" ||
    orca_fail "the stand-in was not logged"
n=$(mark)
keys ctrl+Down
expect_said "$n" "Volume 96%"
expect_not_said "$n" "Speech server"
echo "no speech server: $(said_since 0 | grep -F "Speech server" | tr '\n' '|') then $(spoken_since "$n" | tr '\n' '|')"
echo "Orca's notification list: $(tr '\n' '|' <"$NOTICES")"
stop_player
echo PASS
