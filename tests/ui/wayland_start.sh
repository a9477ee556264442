# Under weston with no X server: the window opens and the player speaks, its accessible tree
# reads, the media keys reach it through MPRIS, and a video plays in libmpv's own window as the
# player says.
# Weston's headless backend has no seat: no window is ever activated there, so the title spoken
# on activation never comes (the start is heard through the track announcement), and wxGTK
# cannot run a modal dialog (it crashes releasing the seat's grab), so no dialog is opened.
source "$UI_LIB"
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Speech]
TrackChange=1
INI
make_tone one.wav 30 440
make_tone two.wav 30 660
start_player "$UI_WORK/media/one.wav" "$UI_WORK/media/two.wav"
wait_for_line "one.wav"
$ATSPI shown '^Corvellum - one.wav$' >/dev/null || fail "the title does not name what plays"
controls=$($ATSPI controls '^Corvellum - one.wav$') || fail "no accessible tree for the window"
echo "$controls" >"$UI_WORK/tree.txt"
grep -q "one.wav" "$UI_WORK/tree.txt" || fail "the accessible tree does not show what plays: $controls"

mpris Next
wait_for_line "two.wav"
$ATSPI shown '^Corvellum - two.wav$' >/dev/null || fail "MPRIS Next did not reach the player"

stop_player

if ! /sbin/ldconfig -p | grep -q 'libmpv\.so\.[12] '; then
    echo "note: libmpv is not installed (package libmpv2); the video is not checked" >&2
    echo PASS
    exit 0
fi
# No OpenGL in a headless compositor: libmpv draws into shared memory.
# Written afresh: the first run saved every setting, the video output among them.
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Video]
VideoOutput=wlshm
HardwareDecoding=0
INI
make_clip clip.mkv 20 160x120
: >"$SPEECH"
start_player "$UI_WORK/media/clip.mkv"
# The speech log joins an utterance to the one said with it ("..., clip.mkv").
for _ in $(seq 100); do grep -q "Playing video" "$SPEECH" && break; sleep 0.1; done
grep -q "^Video plays in its own window" "$SPEECH" || fail "the player did not say where video plays"
grep -qx "Playing video" "$SPEECH" || fail "the video did not play"
sleep 1
grep -q "Failed" "$SPEECH" && fail "the video failed while playing"
stop_player
echo PASS
