# A video file plays in the window through libmpv: "Playing video" once it opened, F11 to full
# screen and back, the elapsed-time key says the video's position, and its end moves on.
source "$UI_LIB"
if ! /sbin/ldconfig -p | grep -q 'libmpv\.so\.[12] '; then
    echo "SKIP: libmpv is not installed (package libmpv2)"
    exit 0
fi
# No OpenGL under Xvfb: libmpv draws with plain X11 into the host window.
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Video]
VideoOutput=x11
HardwareDecoding=0
INI
# Long enough that the steps below fit in it on a busy machine.
make_clip clip.mkv 20 320x240

start_player "$UI_WORK/media/clip.mkv"
wait_for_line "Playing video"
wait_for_title "Corvellum - clip.mkv"
# The window grew to the video layout.
width=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
[ "$width" -ge 640 ] || fail "the window stayed $width pixels wide for a video"

geometry() {
    xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: //p'
}
before=$(geometry)
keys F11
wait_for_line "Fullscreen"
keys F11
wait_for_line "Windowed"
sleep 0.3
[ "$(geometry)" = "$before" ] || fail "back from full screen at $(geometry), was $before"
# A double-click on the picture goes full screen too; Escape comes back.
xdotool mousemove --window "$WID" 300 200 click --repeat 2 --delay 80 1
wait_for_line "Fullscreen"
keys Escape
wait_for_line "Windowed"

sleep 1.5
lines=$(speech_lines)
keys ctrl+shift+e
for _ in $(seq 100); do
    [ "$(speech_lines)" -gt "$lines" ] && break
    sleep 0.1
done
elapsed=$(tail -n 1 "$SPEECH")
echo "$elapsed" | grep -Eq '^0:(0[1-9]|1[0-9])$' || fail "elapsed time of the video: '$elapsed'"
keys ctrl+shift+t
wait_for_line "0:20"

# Its end is the playlist's end: playback stops, the window goes back to audio.
for _ in $(seq 400); do
    width=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "$width" -lt 640 ] && break
    sleep 0.1
done
[ "$width" -lt 640 ] || fail "the window kept the video layout after the end"
stop_player
