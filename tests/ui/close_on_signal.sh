# SIGTERM, SIGHUP and SIGINT (a logout, `kill`, Ctrl+C in a terminal) run the whole close
# sequence: the settings file holds what was changed, and a running recording ends as a valid WAV.
source "$UI_LIB"
make_tone long.wav 30 440
INI=$UI_WORK/prog/Corvellum.ini
mkdir -p "$UI_WORK/rec"
printf '[Recording]\nPath=%s\nFormat=0\n' "$UI_WORK/rec" >"$INI"

ini_value() {
    sed -n "s/^$1=//p" "$INI" | tr -d '\r' | head -n1
}

# stop_with SIGNAL: the player must end by itself, with 0, within 5 s.
stop_with() {
    kill -s "$1" "$PLAYER_PID"
    if ! wait_for_exit "$PLAYER_PID"; then
        kill -9 "$PLAYER_PID"
        show_log "program log" "$XDG_STATE_HOME/Corvellum/corvellum.log" 20
        fail "the player did not end on $1"
    fi
    wait "$PLAYER_PID" || fail "the player exited with an error after $1"
    PLAYER_PID=
}

# A volume change is written at close only: the file has the new value once SIGTERM has run.
start_player "$UI_WORK/media/long.wav"
wait_for_title "Corvellum - long.wav"
before=$(ini_value Volume)
keys ctrl+Down ctrl+Down ctrl+Down
sleep 0.5
stop_with TERM
after=$(ini_value Volume)
[ -n "$after" ] || fail "no Volume in Corvellum.ini after SIGTERM"
[ "$after" != "$before" ] || fail "Volume still '$after' after SIGTERM: the change was not saved"

# A recording running at SIGTERM is finished: the RIFF and data sizes match the file.
start_player "$UI_WORK/media/long.wav"
wait_for_title "Corvellum - long.wav"
keys r
sleep 1.5
stop_with TERM
wavs=("$UI_WORK"/rec/*.wav)
[ -f "${wavs[0]}" ] || fail "no recording was written"
python3 - "${wavs[0]}" <<'PY' || fail "the recording's WAV header does not match its size"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a RIFF/WAVE file"
assert struct.unpack_from("<I", data, 4)[0] == len(data) - 8, "RIFF size"
pos = 12
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
    if tag == b"data":
        assert size > 0 and pos + 8 + size == len(data), "data size"
        sys.exit(0)
    pos += 8 + size + (size & 1)
sys.exit("no data chunk")
PY

# A modal dialog open at SIGTERM is ended first, then the window closes the same way.
start_player "$UI_WORK/media/long.wav"
wait_for_title "Corvellum - long.wav"
keys ctrl+Up
keys ctrl+comma
timeout 10 xdotool search --sync --onlyvisible --name '^Options$' >/dev/null ||
    fail "the Options dialog did not open"
before=$(ini_value Volume)
stop_with TERM
[ "$(ini_value Volume)" != "$before" ] || fail "Volume not saved by SIGTERM over a dialog"

# SIGHUP and SIGINT close the same way.
for signal in HUP INT; do
    start_player "$UI_WORK/media/long.wav"
    wait_for_title "Corvellum - long.wav"
    stop_with "$signal"
    grep -q "Signal" "$XDG_STATE_HOME/Corvellum/corvellum.log" 2>/dev/null ||
        fail "the log does not say the signal was received"
done
echo PASS
