# Volume and effects set to a short tone: a volume change is not spoken but heard as a tone on
# the output (written to a file here), and the message history still keeps it for F2.
source "$UI_LIB"
printf '[Announcements]\nVolumeAndEffects=1\n' >"$UI_WORK/prog/Corvellum.ini"
export CORVELLUM_AUDIO_DEVICE=file:$UI_WORK/out.wav
start_player
keys ctrl+Down
sleep 1
! grep -qxF "Volume 98%" "$SPEECH" || fail "'Volume 98%' was spoken though it was set to a tone"
keys F2
wait_for_line "Volume 98%"
stop_player
grep -qx "VolumeAndEffects=1" "$UI_WORK/prog/Corvellum.ini" || fail "the tone choice was not kept"
# Nothing else played: the file holds the tone alone, at the default level (half the music's).
peak=$(sox "$UI_WORK/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "tone peak: $peak" >&2
awk -v p="$peak" 'BEGIN { exit !(p > 0.15 && p < 0.3) }' || fail "tone peak is '$peak'"
