# Installing the program's update in a portable copy, against a local release host, with the
# real program: archives that leave the folder are refused while the player keeps running, a
# swap that fails half-way brings the old program back, and a sound release replaces the program
# and restarts it while Corvellum.ini and Corvellum.db stay as they were. Releases are signed
# with a key pair made here.
source "$UI_LIB"
ROOT=$UI_WORK/www
FILES=$ROOT/files
mkdir -p "$ROOT/repos/test-owner/Corvellum.fork" "$FILES" "$UI_WORK/tmp" "$UI_WORK/bin" \
    "$UI_WORK/archives"
SIGN=$UI_HERE/../../scripts/sign-release.py
openssl genpkey -algorithm ed25519 -out "$UI_WORK/key.pem" 2>/dev/null || fail "no key pair"
KEY=$(python3 "$SIGN" pubkey "$UI_WORK/key.pem") || fail "no public key"
PROG=$UI_WORK/prog
LOG=$XDG_STATE_HOME/Corvellum/corvellum.log
# Settings of the portable copy: the release key, no check at start, no yt-dlp refresh.
cat >"$PROG/Corvellum.ini" <<INI
[Playback]
CheckForUpdates=0
[YouTube]
AutoUpdateYtdlp=0
[Network]
UpdateSigningKeys=$KEY
INI
# Programs started by the update script inherit the speech log this way.
export CORVELLUM_SPEECH_LOG=$SPEECH
# A mv that fails once, when the new docs folder is to go into place, after $UI_WORK/fail-mv is
# made.
cat >"$UI_WORK/bin/mv" <<SH
#!/bin/sh
for last; do :; done
case "\$last" in */prog/docs) [ -e "$UI_WORK/fail-mv" ] && /bin/rm -f "$UI_WORK/fail-mv" && exit 1 ;; esac
exec /bin/mv "\$@"
SH
chmod +x "$UI_WORK/bin/mv"
export PATH=$UI_WORK/bin:$PATH

# The archives (python's tarfile writes the hostile entries as they are).
# The program without its debugging sections (smaller and quicker to pack), and marked.
strip -o "$UI_WORK/new-corvellum" "$PLAYER" 2>/dev/null || cp "$PLAYER" "$UI_WORK/new-corvellum"
printf 'a newer build' >>"$UI_WORK/new-corvellum"
python3 - "$UI_WORK" <<'PY'
import io, sys, tarfile
work = sys.argv[1]
program = open(work + "/new-corvellum", "rb").read()
def make(name, extra):
    with tarfile.open("%s/archives/%s" % (work, name), "w:gz") as tar:
        def add(info, data=b""):
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
        info = tarfile.TarInfo("corvellum-9.9/corvellum"); info.mode = 0o755
        add(info, program)
        info = tarfile.TarInfo("corvellum-9.9/docs/readme.txt"); info.mode = 0o644
        add(info, b"new docs\n")
        for entry in extra:
            add(entry)
escape = tarfile.TarInfo("corvellum-9.9/../../../escaped.txt"); escape.mode = 0o644
link = tarfile.TarInfo("corvellum-9.9/etc"); link.type = tarfile.SYMTYPE; link.linkname = "/etc"
make("parent.tar.gz", [escape])
make("symlink.tar.gz", [link])
make("good.tar.gz", [])
PY

start_server python3 "$UI_HERE/tools/file_server.py" "$UI_WORK" "$ROOT"
PORT=$SERVER_PORT
export CORVELLUM_GITHUB_API_URL=http://127.0.0.1:$PORT CORVELLUM_GITHUB_WEB_URL=http://127.0.0.1:$PORT
export CORVELLUM_UPDATE_REPOSITORY=test-owner/Corvellum.fork
export TMPDIR=$UI_WORK/tmp

# publish ARCHIVE: release 9.9 with that archive, its checksum list and the list's signature.
publish() {
    local name=corvellum-9.9-linux-x86_64.tar.gz
    rm -f "$FILES"/*
    cp "$UI_WORK/archives/$1" "$FILES/$name"
    (cd "$FILES" && sha256sum "$name" >SHA256SUMS) || fail "no checksum list"
    python3 "$SIGN" sign "$UI_WORK/key.pem" "$FILES/SHA256SUMS" || fail "signing failed"
    local base=http://127.0.0.1:$PORT/files
    printf '[{"tag_name":"v9.9","draft":false,"prerelease":false,"body":"","assets":[%s,%s,%s]}]' \
        "{\"name\":\"$name\",\"browser_download_url\":\"$base/$name\"}" \
        "{\"name\":\"SHA256SUMS\",\"browser_download_url\":\"$base/SHA256SUMS\"}" \
        "{\"name\":\"SHA256SUMS.minisig\",\"browser_download_url\":\"$base/SHA256SUMS.minisig\"}" \
        >"$ROOT/repos/test-owner/Corvellum.fork/releases"
}

# wait_spoken TEXT: waits up to 30 s for an exact line in the speech log after line $MARK.
wait_spoken() {
    for _ in $(seq 300); do
        tail -n +"$((MARK + 1))" "$SPEECH" 2>/dev/null | grep -qxF -- "$1" && return 0
        sleep 0.1
    done
    fail "not spoken: '$1'"
}

# check_and_accept: Help > Check for Updates, then Yes in the Update Available box; MARK is
# the speech log's length before.
check_and_accept() {
    MARK=$(speech_lines)
    xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
    keys alt+h u
    focus_new_window '^Update Available$' "no Update Available box"
    xdotool key --window "$WID" Return
}

# alive PID: the process exists and is no zombie (processes started by the script are not ours
# to signal, not even with kill -0).
alive() {
    [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat"
}

# find_player OLD: waits up to 60 s for a visible main window of a process other than OLD; sets
# NEW (its process) and MAIN (the window).
find_player() {
    local pid=
    for _ in $(seq 600); do
        for w in $(xdotool search --onlyvisible --name '^Corvellum' 2>/dev/null); do
            pid=$(xdotool getwindowpid "$w" 2>/dev/null || true)
            if [ -n "$pid" ] && [ "$pid" != "$1" ] && alive "$pid"; then
                MAIN=$w
                NEW=$pid
                return 0
            fi
        done
        sleep 0.1
    done
    show_log "program log" "$LOG" 30
    return 1
}

listing() {
    (cd "$PROG" && find . | sort)
}

start_player
MAIN=$WID
FIRST=$PLAYER_PID
cp "$PLAYER" "$UI_WORK/old-corvellum"
BEFORE=$(listing)

echo "case 1-2 at $(date +%T)" >&2
# 1-2. Checksum and signature right, but the archive leaves the folder: said, shown, refused,
# and the same player keeps running with its folder as it was.
for archive in parent symlink; do
    publish $archive.tar.gz
    check_and_accept
    wait_spoken "The update archive was refused, so nothing was installed. Corvellum keeps running."
    focus_new_window '^Error$' "no Error box for the $archive archive"
    xdotool key --window "$WID" Return
    alive "$FIRST" || fail "the player closed after refusing the $archive archive"
    [ "$(listing)" = "$BEFORE" ] || fail "the program folder changed: $(listing)"
    [ -e "$UI_WORK/escaped.txt" ] && fail "a file escaped the folder"
    grep -q "archive refused" "$LOG" || fail "the refusal is not logged"
    tail -n +"$((MARK + 1))" "$SPEECH" | grep -qxF "Installing the update. Corvellum will restart." &&
        fail "the $archive archive was announced as installing"
done
cmp -s "$PROG/corvellum" "$UI_WORK/old-corvellum" || fail "the program changed"

echo "case 3 at $(date +%T)" >&2
# 3. A swap that fails half-way: the old program comes back byte for byte, runs and says why.
publish good.tar.gz
touch "$UI_WORK/fail-mv"
check_and_accept
wait_spoken "Installing the update. Corvellum will restart."
wait_for_exit "$FIRST" || wait_for_exit "$FIRST" || fail "the player did not close to install"
wait "$FIRST" || fail "the player exited with an error before the update"
PLAYER_PID=
find_player "$FIRST" || fail "no player after the failed swap"
SECOND=$NEW
wait_spoken "The update failed: the program folder could not be changed. The previous version was kept."
cmp -s "$PROG/corvellum" "$UI_WORK/old-corvellum" || fail "the old program is not back byte for byte"
[ "$(readlink "/proc/$SECOND/exe")" = "$PROG/corvellum" ] || fail "the restarted player is not the program"
[ "$(listing)" = "$BEFORE" ] || fail "the program folder is not as it was: $(listing)"
[ -e "$UI_WORK/fail-mv" ] && fail "the swap never reached the failing step"

echo "case 4 at $(date +%T)" >&2
# 4. A sound release: installed, restarted from the program folder; the user's files untouched.
# The old program writes its settings as it closes; they are taken once it has ended.
check_and_accept
wait_spoken "Installing the update. Corvellum will restart."
for _ in $(seq 300); do alive "$SECOND" || break; sleep 0.1; done
alive "$SECOND" && fail "the player did not close to install"
cp "$PROG/Corvellum.ini" "$UI_WORK/ini.before"
cp "$PROG/Corvellum.db" "$UI_WORK/db.before"
find_player "$SECOND" || fail "the new program did not start"
THIRD=$NEW
wait_spoken "The update was installed."
cmp -s "$PROG/corvellum" "$UI_WORK/new-corvellum" || fail "the program is not the new build"
[ "$(readlink "/proc/$THIRD/exe")" = "$PROG/corvellum" ] || fail "the new program does not run from the folder"
cmp -s "$PROG/Corvellum.ini" "$UI_WORK/ini.before" || fail "Corvellum.ini changed"
cmp -s "$PROG/Corvellum.db" "$UI_WORK/db.before" || fail "Corvellum.db changed"
[ "$(cat "$PROG/docs/readme.txt")" = "new docs" ] || fail "the new docs are not in place"
[ -z "$(ls -A "$PROG" | grep '^\.corvellum-update-')" ] || fail "the staging folder was left"
[ "$(stat -c %a "$PROG/corvellum")" = 755 ] || fail "the program's mode is not 755"

# Closed with its own key, not a signal: this process was started by the update script.
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key --window "$MAIN" alt+F4 2>/dev/null || true
for _ in $(seq 100); do alive "$THIRD" || break; sleep 0.1; done
echo "PASS: update install: refusals keep the player, a failed swap restores it, a good one restarts it"
