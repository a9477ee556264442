"""A raw-socket web server for the radio scenarios, which need what http.server cannot do:
streams without a length, ICY metadata, connections held open or dropped on purpose.

A scenario's server script imports it and hands serve() its route, which answers one request:
    route(conn, target, request) where target is the request path and request the whole head.
serve() listens on a free port of 127.0.0.1, logs each target to WORK/requests.txt (when asked),
writes the port to WORK/port and serves every connection on its own thread.
"""
import os, socket, threading


def answer(conn, ctype, body):
    """A whole answer with its length, then the connection closes."""
    head = "HTTP/1.0 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
    conn.sendall((head % (ctype, len(body))).encode() + body)


def listen():
    """The listening socket and the base address the scenario's answers may link to."""
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(16)
    return srv, "http://127.0.0.1:%d" % srv.getsockname()[1]


def serve(work, srv, route, log_requests=True):
    def one(conn):
        try:
            request = conn.recv(65536).decode("latin-1")
            target = request.split(" ")[1] if " " in request else "/"
            if log_requests:
                with open(os.path.join(work, "requests.txt"), "a") as log:
                    log.write(target + "\n")
            route(conn, target, request)
        except OSError:
            pass
        finally:
            conn.close()

    open(os.path.join(work, "port"), "w").write(str(srv.getsockname()[1]))
    while True:
        c, _ = srv.accept()
        threading.Thread(target=one, args=(c,), daemon=True).start()
