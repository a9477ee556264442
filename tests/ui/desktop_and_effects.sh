# The effect keys, recording, global hotkeys, the media keys and the MPRIS service, and hiding to
# a tray that is not there.
source "$UI_LIB"
make_tone tone.wav 60 440
mkdir -p "$UI_WORK/rec"
# Portable settings beside the program: the recording folder, and Ctrl+Shift+P as a global
# hotkey for Speak Now Playing (action 16).
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Recording]
Path=$UI_WORK/rec
Format=0
[Hotkeys]
Enabled=1
Count=1
Hotkey0=6,80,16
INI
setxkbmap us
start_player "$UI_WORK/media/tone.wav"
wait_for_title "Corvellum - tone.wav"

mpris_status() {
    gdbus call --session --dest org.mpris.MediaPlayer2.corvellum \
        --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2.Player PlaybackStatus 2>&1
}
wait_for_status() {
    local status=
    for _ in $(seq 200); do
        status=$(mpris_status)
        [ "$status" = "(<'$1'>,)" ] && return 0
        sleep 0.1
    done
    fail "MPRIS status is $status, expected $1"
}

# Effect keys: Ctrl+2 puts Pitch into the cycle, "]" moves to it and says it, Up raises it by
# one step.
n=$(speech_lines)
keys ctrl+2
for _ in $(seq 200); do [ "$(speech_lines)" -gt "$n" ] && break; sleep 0.1; done
echo "ctrl+2: $(tail -n 1 "$SPEECH")"
n=$(speech_lines)
keys bracketright
for _ in $(seq 200); do [ "$(speech_lines)" -gt "$n" ] && break; sleep 0.1; done
selected=$(tail -n 1 "$SPEECH")
keys Up
for _ in $(seq 200); do [ "$(tail -n 1 "$SPEECH")" != "$selected" ] && break; sleep 0.1; done
raised=$(tail -n 1 "$SPEECH")
echo "effect: '$selected' then '$raised'"
[ "$selected" = "Pitch +0 semitones" ] || fail "] said '$selected'"
[ "$raised" = "Pitch +1 semitones" ] || fail "Up said '$raised'"

# Recording: R starts a WAV in the configured folder, R again closes it.
keys r
wait_for_line "Recording started"
sleep 1
keys r
wait_for_line "Recording stopped"
recorded=$(find "$UI_WORK/rec" -name '*.wav' -size +10k | head -n1)
[ -n "$recorded" ] || fail "no recording in $UI_WORK/rec: $(ls -la "$UI_WORK/rec")"
echo "recorded: $(basename "$recorded") $(stat -c %s "$recorded") bytes"

# MPRIS: the desktop sees the state, and its PlayPause reaches the player.
wait_for_status Playing
gdbus call --session --dest org.mpris.MediaPlayer2.corvellum --object-path /org/mpris/MediaPlayer2 \
    --method org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
wait_for_status Paused

# The media key is grabbed on the root window; the user's global hotkey too.
keys XF86AudioPlay
wait_for_status Playing
n=$(speech_lines)
keys ctrl+shift+p
for _ in $(seq 200); do [ "$(speech_lines)" -gt "$n" ] && break; sleep 0.1; done
[ "$(speech_lines)" -gt "$n" ] || fail "the global hotkey Ctrl+Shift+P did nothing"
echo "hotkey said: $(tail -n 1 "$SPEECH")"

# No tray under Xvfb: Ctrl+H is refused aloud and the window stays.
keys ctrl+h
wait_for_line "No system tray, window not hidden"
xdotool search --onlyvisible --name '^Corvellum' >/dev/null || fail "the window was hidden"

stop_player
echo PASS
