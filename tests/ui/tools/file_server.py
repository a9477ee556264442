#!/usr/bin/python3
"""Serves the files of ROOT on 127.0.0.1 for a scenario.
Usage: file_server.py WORK ROOT; writes the port to WORK/port and each request path to
WORK/requests.txt.
"""
import functools, http.server, os, sys
work, root = sys.argv[1], sys.argv[2]
class Logged(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        with open(os.path.join(work, "requests.txt"), "a") as log:
            log.write(self.path + "\n")
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Logged, directory=root))
open(os.path.join(work, "port"), "w").write(str(srv.server_address[1]))
srv.serve_forever()
