# What Orca says through the program's update question and download and Help > About: the
# question by its title, the progress dialog with its Cancel button and the hint for P, the
# progress the player speaks on P, the cancel, and the version in About.
source "$UI_LIB"
source "$UI_HERE/orca_lib.sh"
mkdir -p "$UI_WORK/release" "$UI_WORK/tmp"
head -c 2097152 /dev/urandom >"$UI_WORK/release/corvellum-linux-x86_64.tar.gz"
(cd "$UI_WORK/release" && sha256sum corvellum-linux-x86_64.tar.gz >SHA256SUMS)
start_server python3 "$UI_HERE/tools/release_server.py" "$UI_WORK"
trap 'stop_orca; kill $SERVER_PID 2>/dev/null || true' EXIT
export CORVELLUM_GITHUB_API_URL=http://127.0.0.1:$SERVER_PORT
export CORVELLUM_UPDATE_REPOSITORY=test-owner/Corvellum.fork TMPDIR=$UI_WORK/tmp
start_orca

n=$(mark)
start_player
MAIN=$WID
expect_said "$n" "A new version of Corvellum is available!"
settle
# The question is announced by its title, not by the kind GTK gives a message box.
said_since "$n" | grep -qF "Update Available" ||
    orca_fail "the question was not announced by its title: $(said_since "$n" | tr '\n' '|')"
expect_not_said "$n" "Question"
echo "said at the question: $(said_since "$n" | tr '\n' '|')"
n=$(mark)
keys Return
expect_said "$n" "Downloading Update"
expect_said "$n" "Cancel"
echo "said at the progress dialog: $(said_since "$n" | tr '\n' '|')"
n=$(mark)
keys p
settle
spoken_since "$n" | grep -q "^Downloading: " || orca_fail "P did not speak the progress"
echo "spoken on P: $(spoken_since "$n" | tr '\n' '|')"
n=$(mark)
keys space
settle
spoken_since "$n" | grep -qF "Download cancelled." ||
    orca_fail "the cancel was not said: $(spoken_since "$n" | tr "\n" "|")"
echo "spoken on Cancel: $(spoken_since "$n" | tr '\n' '|')"

VERSION=$(sed -n 's/^project(Corvellum VERSION \([0-9.]*\).*/\1/p' "$UI_HERE/../../CMakeLists.txt")
WID=$MAIN
xdotool windowfocus --sync "$WID"
settle
n=$(mark)
keys alt+h a
# Orca now and then drops the dialog's announcement when the focus reaches OK within the same
# few milliseconds (seen once in a sanitizer run: it said only "OK push button"). The dialog is
# then closed and opened once more; a second miss fails.
for _ in $(seq 200); do
    said_since "$n" | grep -qF "About Corvellum dialog" && break
    sleep 0.1
done
if ! said_since "$n" | grep -qF "About Corvellum dialog"; then
    echo "About was announced without its dialog: $(said_since "$n" | tr '\n' '|'); opening it again"
    keys Escape
    settle
    xdotool windowfocus --sync "$MAIN"
    settle
    n=$(mark)
    keys alt+h a
fi
expect_said "$n" "About Corvellum dialog"
# Orca reads the label's lines as one utterance: its later lines have no START prefix.
for _ in $(seq 200); do
    tail -n +"$((n + 1))" "$SPOKEN" | grep -qxF "Version: $VERSION" && break
    sleep 0.1
done
tail -n +"$((n + 1))" "$SPOKEN" | grep -qxF "Version: $VERSION" ||
    orca_fail "Orca did not read the version in About"
settle
echo "said at About: $(tail -n +"$((n + 1))" "$SPOKEN" | grep -v ' END ' | tr '\n' '|')"
keys Return
settle
WID=$MAIN
stop_player
echo PASS
