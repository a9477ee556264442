# What every scenario that drives the player shares, under an X server (ui_lib.sh) or under
# weston (wayland_lib.sh). Sourced after `set -eu`; UI_WORK is the scratch folder. A library
# that has more to show when a scenario fails defines show_more_logs.
source "$UI_HERE/xvfb_lib.sh"
use_scratch_home "$UI_WORK"
export XDG_STATE_HOME=$UI_WORK/state XDG_DATA_HOME=$UI_WORK/data
# No speech server here: the player must stay silent and still write the speech log.
export SPEECHD_ADDRESS=unix_socket:$UI_WORK/run/no-speechd.sock
SPEECH=$UI_WORK/speech.txt
PLAYER=$UI_WORK/prog/corvellum
PLAYER_PID=

fail() {
    echo "FAIL: $*" >&2
    show_log "speech log" "$SPEECH"
    show_log "player output (last lines)" "$UI_WORK/player.out" 60
    if declare -F show_more_logs >/dev/null; then show_more_logs; fi
    exit 1
}

# make_tone NAME SECONDS FREQUENCY
make_tone() {
    sox -n -r 44100 -c 2 -b 16 "$UI_WORK/media/$1" synth "$2" sine "$3" vol 0.2
}

# make_clip NAME SECONDS SIZE: a test-pattern video with a 440 Hz tone (MPEG-4 and FLAC in Matroska).
make_clip() {
    ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=duration=$2:size=$3:rate=25" \
        -f lavfi -i "sine=frequency=440:duration=$2" -c:v mpeg4 -c:a flac -shortest \
        "$UI_WORK/media/$1"
}

# wait_for_line TEXT: waits for an exact line in the speech log.
wait_for_line() {
    wait_for_file_line "$SPEECH" "$1" || fail "not spoken: '$1'"
}

# start_stand_in SCRIPT LOG: one of our stand-ins for a desktop service (a Python D-Bus service
# that writes what it is asked to LOG and "ready" once it listens); stopped when the scenario
# ends.
start_stand_in() {
    /usr/bin/python3 "$UI_HERE/$1" "$2" &
    STAND_IN_PID=$!
    trap 'kill $STAND_IN_PID 2>/dev/null || true' EXIT
    wait_for_file_line "$2" ready || fail "the stand-in $1 did not start"
}
