# The program's update download as a screen-reader user meets it: after Yes, the "Downloading
# Update" dialog shows a named gauge and Cancel, P speaks the progress, Cancel stops the transfer
# and leaves no file behind. The release repository comes from its environment override. Then
# Help > About shows the version.
source "$UI_LIB"
mkdir -p "$UI_WORK/release" "$UI_WORK/tmp"
# About 30 s at the server's pace (tools/release_server.py): time to look at the dialog and cancel.
head -c 2097152 /dev/urandom >"$UI_WORK/release/corvellum-linux-x86_64.tar.gz"
(cd "$UI_WORK/release" && sha256sum corvellum-linux-x86_64.tar.gz >SHA256SUMS)
start_server python3 "$UI_HERE/tools/release_server.py" "$UI_WORK"
PORT=$SERVER_PORT
export CORVELLUM_GITHUB_API_URL=http://127.0.0.1:$PORT
export CORVELLUM_UPDATE_REPOSITORY=test-owner/Corvellum.fork
# The private download folder is made here.
export TMPDIR=$UI_WORK/tmp
LOG=$XDG_STATE_HOME/Corvellum/corvellum.log

# atspi_check WHAT TITLE: checks one window over AT-SPI (see the script for WHAT).
atspi_check() {
    /usr/bin/python3 - "$@" <<'PY'
import sys, time
sys.path.insert(0, sys.argv[3])
import pyatspi
from atspi_common import open_window, text_of, walk
what, title = sys.argv[1], sys.argv[2]
window = open_window(title, 10, 1.0, lambda app, w: (app.name or "").lower() == "corvellum"
                     and w.name == title)
if window is None:
    sys.exit(1)
found = []
walk(window, lambda acc: found.append((acc.getRole(), acc.name or "", text_of(acc))))
if what == "gauge":
    bars = [name for role, name, _ in found if role == pyatspi.ROLE_PROGRESS_BAR]
    print("progress bars:", bars)
    sys.exit(0 if bars == ["Download progress"] else 1)
labels = [name for role, name, _ in found if role == pyatspi.ROLE_LABEL]
print("labels:", labels)
sys.exit(0 if any(sys.argv[4] in label.split("\n") for label in labels) else 1)
PY
}

start_player
MAIN=$WID
focus_new_window '^Update Available$' "no Update Available box"
grep -q "checking http://127.0.0.1:$PORT/repos/test-owner/Corvellum.fork/releases" "$LOG" ||
    fail "the check did not ask the repository named in the environment"
xdotool key --window "$WID" Return
focus_new_window '^Downloading Update$' "no progress dialog after Yes"
PROGRESS=$WID
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "Downloading Update" "push button: Cancel" ||
    fail "the progress dialog's controls are not all named"
atspi_check gauge "Downloading Update" "$UI_HERE" || fail "the gauge has no name"

# P speaks the status line with its percentage once bytes have come.
for _ in $(seq 200); do
    keys p
    sleep 0.3
    grep -qE '^Downloading: [0-9.]+ MB / 2\.0 MB \(([1-9][0-9]?)%\)$' "$SPEECH" && break
done
grep -qE '^Downloading: [0-9.]+ MB / 2\.0 MB \(([1-9][0-9]?)%\)$' "$SPEECH" ||
    fail "P did not speak the progress"
ls "$UI_WORK/tmp" | grep -q '^corvellum-update-' || fail "no private download folder while downloading"

# Cancel (the focused button) stops the transfer, removes the folder and says so.
xdotool key --window "$PROGRESS" space
wait_for_line "Download cancelled. Nothing was kept."
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Downloading Update$' >/dev/null || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Downloading Update$' >/dev/null &&
    fail "the progress dialog stayed after Cancel"
[ -z "$(ls -A "$UI_WORK/tmp")" ] || fail "files left behind: $(ls -AR "$UI_WORK/tmp")"
for _ in $(seq 200); do
    grep -q "archive transfer stopped by the client" "$UI_WORK/requests.txt" && break
    sleep 0.1
done
grep -q "archive transfer stopped by the client" "$UI_WORK/requests.txt" ||
    fail "the transfer went on after Cancel"
xdotool search --onlyvisible --name '^Error$' >/dev/null && fail "an error box followed the cancel"

# Help > About shows the version this build was made from.
VERSION=$(sed -n 's/^project(Corvellum VERSION \([0-9.]*\).*/\1/p' "$UI_HERE/../../CMakeLists.txt")
WID=$MAIN
xdotool windowfocus --sync "$WID"
keys alt+h a
focus_new_window '^About Corvellum$' "Help > About did not open"
/usr/bin/python3 "$UI_HERE/atspi_dialog.py" "About Corvellum" "push button: OK" ||
    fail "the About dialog's controls are not all named"
atspi_check about "About Corvellum" "$UI_HERE" "Version: $VERSION" ||
    fail "About does not show version $VERSION"
keys Return
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^About Corvellum$' >/dev/null || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^About Corvellum$' >/dev/null && fail "Enter left About open"
WID=$MAIN
stop_player
echo "PASS: update download dialog and About"
