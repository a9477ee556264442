#!/usr/bin/python3
"""A release server for the update scenarios on 127.0.0.1: the release list of
test-owner/Corvellum.fork with a Linux archive and its SHA256SUMS, both taken from WORK/release.
The archive goes out in 8 KiB pieces 0.12 s apart, so that a scenario can watch and cancel it.
Usage: release_server.py WORK; writes the port to WORK/port and each request to WORK/requests.txt.
"""
import http.server, os, sys, time
work = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        base = "http://127.0.0.1:%d" % self.server.server_port
        asset = lambda n: '{"name":"%s","browser_download_url":"%s/files/%s"}' % (n, base, n)
        if self.path == "/repos/test-owner/Corvellum.fork/releases":
            body = ('[{"tag_name":"v9.9","draft":false,"prerelease":false,"body":"",'
                    '"assets":[' + asset("corvellum-linux-x86_64.tar.gz") + ","
                    + asset("SHA256SUMS") + ']}]').encode()
        elif self.path.startswith("/files/"):
            name = os.path.join(work, "release", os.path.basename(self.path))
            if not os.path.exists(name):
                self.send_error(404); return
            body = open(name, "rb").read()
            if name.endswith(".tar.gz"):
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    for at in range(0, len(body), 8192):
                        self.wfile.write(body[at:at + 8192]); self.wfile.flush()
                        time.sleep(0.12)
                except (BrokenPipeError, ConnectionResetError):
                    with open(os.path.join(work, "requests.txt"), "a") as f:
                        f.write("archive transfer stopped by the client\n")
                return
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
