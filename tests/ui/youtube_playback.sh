# A YouTube watch link on the command line plays as audio: the first time it is fetched into the
# cache by a fake yt-dlp (streamed meanwhile when libmpv is there; the fake host cannot be
# streamed, so the player waits for the download), the second time it plays from the cache
# without running yt-dlp, a video after it that cannot be fetched is said to fail, and the cache
# is cleared at exit when the setting says so.
source "$UI_LIB"
url=$CORVELLUM_YOUTUBE_WEB_URL/watch?v=abcDEF12345
cache=$XDG_CACHE_HOME/Corvellum/YouTubeCache

# An M4A with two chapters is what the fake delivers, after a pause long enough for a stream
# to have started.
ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=20 \
    -i <(printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=8000\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=8000\nEND=20000\ntitle=Two\n') \
    -map 0:a -map_chapters 1 -c:a aac "$UI_WORK/media/source.m4a"
mkdir -p "$XDG_DATA_HOME/Corvellum"
cat >"$XDG_DATA_HOME/Corvellum/yt-dlp" <<SCRIPT
#!/bin/sh
out=
while [ \$# -gt 0 ]; do [ "\$1" = -o ] && out=\$2; shift; done
[ -n "\$out" ] || exit 1
echo "\$out" >> "$UI_WORK/runs"
case "\$out" in *badVIDEO*) exit 1;; esac
sleep 1
file=\$(printf '%s' "\$out" | sed 's/%(ext)s/m4a/')
cp "$UI_WORK/media/source.m4a" "\$file.tmp" && mv "\$file.tmp" "\$file"
SCRIPT
chmod 755 "$XDG_DATA_HOME/Corvellum/yt-dlp"
cat >"$UI_WORK/prog/Corvellum.ini" <<INI
[Video]
VideoOutput=x11
HardwareDecoding=0
INI

start_player "$url"
for _ in 1 2 3 4; do wait_for_file_line "$SPEECH" "Playing" && break; done
grep -qxF "Playing" "$SPEECH" || fail "the downloaded audio did not play"
[ -f "$cache/yt-abcDEF12345.m4a" ] || fail "nothing in the cache"
[ "$(wc -l <"$UI_WORK/runs")" = 1 ] || fail "yt-dlp ran $(wc -l <"$UI_WORK/runs") times"
# A stream that failed is said as such, with what takes over, never as a plain download after
# "Streaming".
if grep -qxF "Streaming, effects will activate shortly" "$SPEECH"; then
    grep -qxF "Streaming failed, downloading audio" "$SPEECH" ||
        fail "the failed stream was not said: $(tr '\n' '|' <"$SPEECH")"
    ! grep -qxF "Downloading audio" "$SPEECH" || fail "a plain download was said after streaming"
fi
stop_player
[ -f "$cache/yt-abcDEF12345.m4a" ] || fail "the cache was cleared at exit without the setting"

# Cached now: played at once, no yt-dlp run, and the cache cleared at exit.
# The first run wrote the settings back, the YouTube section with them.
sed -i 's/^ClearCacheOnExit=.*/ClearCacheOnExit=1/' "$UI_WORK/prog/Corvellum.ini"
grep -qx "ClearCacheOnExit=1" "$UI_WORK/prog/Corvellum.ini" || fail "no ClearCacheOnExit key"
# Then the next entry, a video yt-dlp cannot fetch: its failure is said, whichever of the stream
# and the download ends first.
start_player "$url" "$CORVELLUM_YOUTUBE_WEB_URL/watch?v=badVIDEO123"
wait_for_line "Playing from cache"
[ "$(wc -l <"$UI_WORK/runs")" = 1 ] || fail "yt-dlp ran for a cached video"
keys b
wait_for_line "Failed to play this video"
stop_player
[ -z "$(ls -A "$cache")" ] || fail "the cache was kept at exit: $(ls "$cache")"
echo "speech log:"
cat "$SPEECH"
