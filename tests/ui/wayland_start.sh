# Under weston with no X server: the window opens and the player speaks, its accessible tree
# reads, the media keys reach it through MPRIS, the Options hotkeys page says why global
# hotkeys are unavailable (no shortcuts portal here), and a video plays in libmpv's own window
# as the player says.
source "$UI_LIB"
make_tone one.wav 30 440
make_tone two.wav 30 660
start_player "$UI_WORK/media/one.wav" "$UI_WORK/media/two.wav"
wait_for_line "Corvellum - one.wav"
controls=$($ATSPI controls '^Corvellum - one.wav$') || fail "no accessible tree for the window"
echo "$controls" | grep -q "one.wav" || fail "the window's controls do not name what plays: $controls"

mpris Next
$ATSPI shown '^Corvellum - two.wav$' >/dev/null || fail "MPRIS Next did not reach the player"

page=$($ATSPI hotkeys-page) || fail "cannot read the Options hotkeys page: $page"
reason="Global hotkeys are unavailable: this desktop offers neither the global shortcuts portal nor X11 key grabs."
echo "$page" | grep -q "^label: $reason" || fail "the hotkeys page does not say why: $page"
echo "$page" | grep -q "^check box: Enable global hotkeys / $reason" ||
    fail "the check box does not carry the reason: $page"
stop_player

if ! /sbin/ldconfig -p | grep -q 'libmpv\.so\.[12] '; then
    echo "note: libmpv is not installed (package libmpv2); the video is not checked" >&2
    echo PASS
    exit 0
fi
# No OpenGL in a headless compositor: libmpv draws into shared memory.
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Video]
VideoOutput=wlshm
HardwareDecoding=0
INI
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=duration=6:size=160x120:rate=25 \
    -f lavfi -i sine=frequency=440:duration=6 -c:v mpeg4 -c:a flac -shortest \
    "$UI_WORK/media/clip.mkv"
: >"$SPEECH"
start_player "$UI_WORK/media/clip.mkv"
wait_for_line "Video plays in its own window"
wait_for_line "Playing video"
stop_player
echo PASS
