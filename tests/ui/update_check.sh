# The checks at start talk only to the loopback server named for GitHub: the program's check
# finds a newer release, says so and refuses its unverifiable archive, and the yt-dlp refresh
# installs a verified, executable copy.
source "$UI_LIB"
mkdir -p "$UI_WORK/release"
printf '#!/bin/sh\necho fake-yt-dlp\n' >"$UI_WORK/release/yt-dlp"
(cd "$UI_WORK/release" && sha256sum yt-dlp >SHA2-256SUMS)
cat >"$UI_WORK/release_server.py" <<'PY'
import http.server, os, sys
work = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        base = "http://127.0.0.1:%d" % self.server.server_port
        asset = lambda n: '{"name":"%s","browser_download_url":"%s/files/%s"}' % (n, base, n)
        if self.path == "/repos/Quillhaven/Corvellum/releases":
            body = ('[{"tag_name":"v9.9","draft":false,"prerelease":false,"body":"a } b",'
                    '"assets":[' + asset("corvellum-linux-x86_64.tar.gz") + ']}]').encode()
        elif self.path == "/repos/yt-dlp/yt-dlp/releases/latest":
            body = ('{"tag_name":"2030.01.01","assets":[' + asset("yt-dlp") + ","
                    + asset("SHA2-256SUMS") + "]}").encode()
        elif self.path.startswith("/files/"):
            name = os.path.join(work, "release", os.path.basename(self.path))
            if not os.path.exists(name):
                self.send_error(404); return
            body = open(name, "rb").read()
        else:
            self.send_error(404); return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        with open(os.path.join(work, "requests.txt"), "a") as f:
            f.write(self.path + "\n")
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
open(os.path.join(work, "port"), "w").write(str(srv.server_port))
srv.serve_forever()
PY
start_server python3 "$UI_WORK/release_server.py" "$UI_WORK"
PORT=$SERVER_PORT
export CORVELLUM_GITHUB_API_URL=http://127.0.0.1:$PORT CORVELLUM_GITHUB_WEB_URL=http://127.0.0.1:$PORT
LOG=$XDG_STATE_HOME/Corvellum/corvellum.log

start_player
MAIN=$WID
# The program's check runs 3 s after start, silently unless there is an update.
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Update Available$' >/dev/null && break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Update Available$' >/dev/null || fail "no Update Available box"
wait_for_line "Update available. 9.9"
grep -q "checking http://127.0.0.1:$PORT/repos/Quillhaven/Corvellum/releases" "$LOG" ||
    fail "the log does not show the check going to the loopback server"
# A portable copy is asked; Yes (the default) downloads, but the release publishes no checksum:
# refused with a box, nothing run.
focus_new_window '^Update Available$' "the Update Available box cannot take the focus"
xdotool key --window "$WID" Return
focus_new_window '^Error$' "no Error box for the release without a checksum"
grep -q "no checksum for corvellum-linux-x86_64.tar.gz" "$LOG" || fail "the refusal is not logged"
xdotool key --window "$WID" Return
WID=$MAIN

# The yt-dlp refresh runs 5 s after start.
COPY=$XDG_DATA_HOME/Corvellum/yt-dlp
for _ in $(seq 100); do [ -x "$COPY" ] && break; sleep 0.1; done
[ -x "$COPY" ] || { show_log "program log" "$LOG" 20; fail "no executable yt-dlp copy installed"; }
cmp -s "$COPY" "$UI_WORK/release/yt-dlp" || fail "the installed yt-dlp is not the released file"
[ "$(cat "$XDG_DATA_HOME/Corvellum/yt-dlp.version")" = "2030.01.01" ] || fail "yt-dlp version not kept"
[ "$(ls -A "$XDG_DATA_HOME/Corvellum" | sort | tr '\n' ' ')" = "yt-dlp yt-dlp.version " ] ||
    fail "files left behind: $(ls -A "$XDG_DATA_HOME/Corvellum")"
stop_player
echo "PASS: update checks on loopback"
