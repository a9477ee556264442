# The YouTube dialog with a fake yt-dlp (our own copy's place in the data folder) and the web
# host on a local server: Ctrl+Y, a search said at once and counted when its rows come, the rows
# read over AT-SPI, Down onto the last row loads one more page and the selection stays, Enter
# plays the row's watch address, Download saves into the Downloads folder, the main window
# keeps working beside the dialog and Ctrl+Y again brings back the same one.
source "$UI_LIB"

WEB_DIR=$UI_WORK/web
mkdir -p "$WEB_DIR" "$UI_WORK/data/Corvellum" "$UI_WORK/config" "$UI_WORK/downloads"
make_tone watch.wav 60 440
ffmpeg -loglevel error -i "$UI_WORK/media/watch.wav" -c:a libmp3lame -b:a 64k -f mp3 "$WEB_DIR/watch"
printf 'XDG_DOWNLOAD_DIR="%s"\n' "$UI_WORK/downloads" >"$UI_WORK/config/user-dirs.dirs"

# yt-dlp: a search prints as many results as asked for, up to 100, as yt-dlp writes them (a
# \u escape in the title, a numeric duration, a warning line); a run with -o writes the served
# audio there.
FAKE=$UI_WORK/data/Corvellum/yt-dlp
cat >"$FAKE" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$UI_WORK/ytdlp_calls.txt"
n=0; out=
while [ \$# -gt 0 ]; do case "\$1" in
  ytsearch*) s=\${1#ytsearch}; n=\${s%%:*} ;;
  -o) out=\$2; shift ;;
esac; shift; done
if [ -n "\$out" ]; then
  cp "$WEB_DIR/watch" "\$(printf '%s' "\$out" | sed 's/%(ext)s/mp3/')"; exit 0
fi
[ "\$n" -gt 100 ] && n=100
echo 'WARNING: [youtube] a warning between the results'
i=0
while [ \$i -lt \$n ]; do
  printf '{"id": "cafe%03d", "title": "Caf\\\\u00e9 %d", "channel": "Chan", "duration": 212.0}\n' \$i \$i
  i=\$((i+1))
done
SH
chmod +x "$FAKE"

serve_folder "$WEB_DIR"
export CORVELLUM_YOUTUBE_WEB_URL="http://127.0.0.1:$SERVER_PORT"

# result_rows: the Results list's rows, one a line, then "selected: N" for each selected row.
result_rows() {
    /usr/bin/python3 - "$UI_HERE" >"$UI_WORK/rows.txt" <<'PY' || fail "result rows not readable"
import sys
sys.path.insert(0, sys.argv[1])
import pyatspi
from atspi_common import open_window, walk
# A closed dialog may linger in the registry for a moment: only the one on screen counts.
window = open_window("YouTube", 10, 0.2, lambda app, w: w.name == "YouTube" and
                     w.getState().contains(pyatspi.STATE_SHOWING))
rows, selected, found = [], [], []
def visit(acc):
    if acc.getRole() == pyatspi.ROLE_TABLE and acc.name == "Results:":
        found.append(acc)
        for cell in acc:
            if cell is not None and cell.getRole() == pyatspi.ROLE_TABLE_CELL:
                if cell.getState().contains(pyatspi.STATE_SELECTED):
                    selected.append(len(rows))
                rows.append(cell.name)
walk(window, visit)
print("\n".join(rows + ["selected: %d" % i for i in selected]))
sys.exit(0 if found else 1)
PY
}
row_count() {
    grep -v '^selected: ' "$UI_WORK/rows.txt" | grep -c . || true
}
youtube_windows() {
    xdotool search --onlyvisible --name '^YouTube$' 2>/dev/null | wc -l
}

start_player
MAIN_WID=$WID
keys ctrl+y
focus_new_window '^YouTube$' "the YouTube dialog did not open"
DIALOG_WID=$WID
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "YouTube" "text: Search or paste URL:" \
    "push button: Search" "table: Results:" "push button: Load More" "push button: Download" \
    "push button: Close" || fail "the YouTube dialog has an unnamed or missing control"

# The focus starts in the search field.
before=$(speech_lines)
xdotool type --delay 20 "cafe"
keys Return
wait_for_line "Searching"
wait_for_line "50 results"
tail -n +"$((before + 1))" "$SPEECH" | head -n 2 >"$UI_WORK/said.txt"
printf 'Searching\n50 results\n' | cmp -s - "$UI_WORK/said.txt" ||
    { cat "$UI_WORK/said.txt" >&2; fail "\"Searching\" was not said before the count"; }
grep -q -- '--ignore-config.*ytsearch50:cafe' "$UI_WORK/ytdlp_calls.txt" ||
    fail "the search did not run yt-dlp for 50 results"
result_rows
[ "$(row_count)" = 50 ] || { cat "$UI_WORK/rows.txt" >&2; fail "not 50 rows"; }
grep -qx "Café 7 - Chan \[3:32\]" "$UI_WORK/rows.txt" ||
    { cat "$UI_WORK/rows.txt" >&2; fail "a row does not read as title, channel and duration"; }

# To the list, then Down to the last row: one more page comes by itself, once.
keys Tab Tab
xdotool key --delay 40 $(printf 'Down %.0s' $(seq 45))
for _ in $(seq 10); do
    grep -qx "Loading more" "$SPEECH" && break
    keys Down
done
wait_for_line "Loading more"
wait_for_line "50 more loaded"
[ "$(grep -cx "Loading more" "$SPEECH")" = 1 ] || fail "more than one page was asked for"
grep -q 'ytsearch100:cafe' "$UI_WORK/ytdlp_calls.txt" || fail "the next page did not ask for 100"
result_rows
[ "$(row_count)" = 100 ] || { cat "$UI_WORK/rows.txt" >&2; fail "not 100 rows after the page"; }
grep -qx "Café 99 - Chan \[3:32\]" "$UI_WORK/rows.txt" || fail "the new page's last row is missing"
grep -qx "selected: 49" "$UI_WORK/rows.txt" ||
    { tail -n 3 "$UI_WORK/rows.txt" >&2; fail "the selection left the row it was on"; }

# Enter plays the selected row: its watch address is what the player opens.
: >"$UI_WORK/requests.txt"
before=$(speech_lines)
keys Return
played=
for _ in $(seq 200); do
    if grep -q '^/watch?v=cafe049$' "$UI_WORK/requests.txt" ||
        grep -q 'watch?v=cafe049' "$UI_WORK/ytdlp_calls.txt"; then
        played=1
        break
    fi
    sleep 0.1
done
[ -n "$played" ] || fail "Enter did not open the row's watch address"
sleep 1
echo "main window title: $(xdotool getwindowname "$MAIN_WID")" >&2
echo "said after Enter:" >&2
tail -n +"$((before + 1))" "$SPEECH" >&2

# Download saves the selected row's audio under its title.
xdotool windowfocus --sync "$DIALOG_WID"
keys alt+d
wait_for_line "Downloading"
wait_for_line "Downloaded: Café 49.mp3"
cmp -s "$WEB_DIR/watch" "$UI_WORK/downloads/Corvellum/YouTube/Café 49.mp3" ||
    fail "the download is not in the Downloads folder"

# Modeless: the main window answers its keys beside the dialog, and Ctrl+Y there brings back
# the open dialog with its rows instead of a second one.
WID=$MAIN_WID
xdotool windowfocus --sync "$MAIN_WID"
keys ctrl+Down
wait_for_line "Volume 98%"
keys ctrl+y
sleep 1
[ "$(youtube_windows)" = 1 ] || fail "Ctrl+Y opened a second YouTube dialog"
result_rows
[ "$(row_count)" = 100 ] || fail "the dialog brought back lost its rows"

# Escape closes it; opened again it starts empty.
xdotool windowfocus --sync "$DIALOG_WID"
keys Escape
for _ in $(seq 200); do [ "$(youtube_windows)" = 0 ] && break; sleep 0.1; done
[ "$(youtube_windows)" = 0 ] || fail "Escape did not close the YouTube dialog"
xdotool windowfocus --sync "$MAIN_WID"
keys ctrl+y
focus_new_window '^YouTube$' "the YouTube dialog did not open again"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "YouTube" >/dev/null || fail "the dialog reopened badly"
result_rows
[ "$(row_count)" = 0 ] || { head -n 3 "$UI_WORK/rows.txt" >&2; fail "the reopened dialog kept old rows"; }
keys Escape
for _ in $(seq 200); do [ "$(youtube_windows)" = 0 ] && break; sleep 0.1; done

# Without yt-dlp (looked for again each time) the dialog does not open; a warning says why.
rm "$FAKE"
xdotool windowfocus --sync "$MAIN_WID"
keys ctrl+y
focus_new_window '^YouTube$' "no warning came without yt-dlp"
/usr/bin/python3 - "$UI_HERE" <<'PY' || fail "the warning does not name the missing extractor"
import sys
sys.path.insert(0, sys.argv[1])
import pyatspi
from atspi_common import open_window, walk
# GTK names a message box by its kind ("Warning"), as an alert.
window = open_window("alert", 10, 0.2, lambda app, w: w.getRole() == pyatspi.ROLE_ALERT and
                     w.getState().contains(pyatspi.STATE_SHOWING))
texts = []
walk(window, lambda acc: texts.append(acc.name or ""))
sys.exit(0 if any("The YouTube extractor was not found." in t for t in texts) else 1)
PY
keys Return
for _ in $(seq 200); do [ "$(youtube_windows)" = 0 ] && break; sleep 0.1; done
[ "$(youtube_windows)" = 0 ] || fail "the warning did not close"
WID=$MAIN_WID
xdotool windowfocus --sync "$MAIN_WID"
stop_player
echo PASS
