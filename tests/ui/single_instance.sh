# A second start hands its files to the running player, which plays the first of them with a
# playlist of exactly those files; a start without files only brings the player forward.
source "$UI_LIB"
for name in first a b c; do make_tone "$name.wav" 20 330; done
start_player "$UI_WORK/media/first.wav"
wait_for_title "Corvellum - first.wav"

m=$UI_WORK/media
timeout 10 "$PLAYER" "$m/c.wav" "$UI_WORK/missing.wav" "$m/a.wav" "$m/b.wav" ||
    fail "the second instance did not hand over and exit with 0"
wait_for_title "Corvellum - c.wav"
# Exactly c, a, b: Next walks a then b, and stops at the end (repeat is off).
keys b
wait_for_title "Corvellum - a.wav"
keys b
wait_for_title "Corvellum - b.wav"
keys b
sleep 0.5
wait_for_title "Corvellum - b.wav"

# No files: the running player is only brought forward; playback stays.
timeout 10 "$PLAYER" || fail "a start without files did not exit with 0"
timeout 10 "$PLAYER" "$UI_WORK/missing.wav" || fail "a start with a missing file did not exit 0"
sleep 0.7
wait_for_title "Corvellum - b.wav"
stop_player
echo PASS
