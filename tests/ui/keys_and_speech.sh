# Keys reach the player and what it says reaches the speech log: volume, pause, keyboard-help
# mode, and the position keys matched by their place on the keyboard under a French layout.
source "$UI_LIB"
make_tone tone.wav 40 440
setxkbmap us
start_player "$UI_WORK/media/tone.wav"
wait_for_title "Corvellum - tone.wav"

keys ctrl+Down
wait_for_line "Volume 98%"
keys ctrl+Up
wait_for_line "Volume 100%"

# Space pauses: the elapsed time stands still; Space again and it moves on.
keys space
sleep 0.3
keys ctrl+shift+e
sleep 1.5
keys ctrl+shift+e
sleep 0.5
paused=$(tail -n 2 "$SPEECH")
[ "$(echo "$paused" | sort -u | wc -l)" -eq 1 ] || fail "time moved while paused: $paused"
keys space
sleep 2.2
keys ctrl+shift+e
sleep 0.5
[ "$(tail -n 1 "$SPEECH")" != "$(echo "$paused" | tail -n 1)" ] || fail "Space did not resume"

keys h
wait_for_line "Shuffle on"
keys h
wait_for_line "Shuffle off"

keys F12
wait_for_line "Keyboard help on"
keys space
wait_for_line "Space : Play/Pause"
keys ctrl+q
wait_for_line "Ctrl+Q : no action assigned"
keys F12
wait_for_line "Keyboard help off"
# Space in help mode only described itself: still playing.
keys ctrl+shift+e
sleep 1.2
keys ctrl+shift+e
sleep 0.5
[ "$(tail -n 2 "$SPEECH" | sort -u | wc -l)" -eq 2 ] || fail "help mode changed playback"

# The period and comma positions step through the seek units.
keys period
sleep 0.5
next_unit=$(tail -n 1 "$SPEECH")
keys comma
sleep 0.5

# French layout: the key a US keyboard calls Z (keycode 52) prints W and still means Previous
# track; the key printed Z there (keycode 25, US W) means nothing. Keycodes, not symbols, are
# sent, so the layout decides what the key prints.
setxkbmap fr
sleep 0.5
keys F12
wait_for_line "Keyboard help on"
keys 52
wait_for_line "W : Previous track"
keys 25
wait_for_line "Z : no action assigned"
keys F12
wait_for_line "Keyboard help off"
n=$(speech_lines)
keys 60  # the US period position, ":" on the French layout
sleep 0.5
[ "$(speech_lines)" -gt "$n" ] && [ "$(tail -n 1 "$SPEECH")" = "$next_unit" ] ||
    fail "the period position under AZERTY did not step the seek unit"
setxkbmap us
stop_player
echo PASS
