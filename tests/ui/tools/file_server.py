#!/usr/bin/python3
"""Serves the files of ROOT on 127.0.0.1 for a scenario.
Usage: file_server.py WORK ROOT [USER:PASSWORD]; writes the port to WORK/port and each request
path to WORK/requests.txt. With USER:PASSWORD every request needs those HTTP Basic credentials
(401 with a challenge otherwise; the path is logged with " 401" after it). A file named like
the one asked for with ".redirect" after it ("301 /new.xml") answers with that status and
Location instead.
"""
import base64, functools, http.server, os, sys
work, root = sys.argv[1], sys.argv[2]
login = sys.argv[3] if len(sys.argv) > 3 else None
class Logged(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        with open(os.path.join(work, "requests.txt"), "a") as log:
            log.write(self.path + "\n")
    def do_GET(self):
        if login is not None:
            expected = "Basic " + base64.b64encode(login.encode()).decode()
            if self.headers.get("Authorization") != expected:
                with open(os.path.join(work, "requests.txt"), "a") as log:
                    log.write(self.path + " 401\n")
                self.send_response_only(401)
                self.send_header("WWW-Authenticate", 'Basic realm="feeds"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        moved = os.path.join(root, self.path.lstrip("/").split("?")[0] + ".redirect")
        if os.path.isfile(moved):
            status, location = open(moved).read().split()
            self.send_response(int(status))
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Logged, directory=root))
open(os.path.join(work, "port"), "w").write(str(srv.server_address[1]))
srv.serve_forever()
