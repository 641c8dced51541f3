#!/usr/bin/env python3
"""A small web server for the window's URL tests, on 127.0.0.1 and a free port.

Prints "port N" once it listens, then one line per request it answers ("GET /capture gzip",
"GET /auth/capture 401"). Ends by itself after --lifetime seconds.

  /capture           the snapshot (gzip where the client asks for it)
  /auth/capture      the same behind basic auth (--user, --password)
  /missing           404
  /endless           a snapshot's start and then process records without end
  /endless-gzip      the same in gzip, whatever the client asks for: a few kB on the wire
                     for each MB it unpacks to
  /garbage           200 with a body that is no JSON
  /large             the snapshot with LARGE_COPIES more copies of its third process, each
                     with an id and a handle of its own (about 5 MB)
"""
import argparse
import base64
import copy
import gzip
import http.server
import json
import ssl
import sys
import threading
import zlib

ENDLESS_HEAD = b'{"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 1}'
ENDLESS_RECORD = b',{"id": 2}\n' * 4096
LARGE_COPIES = 8000


def large_snapshot(snapshot):
    document = json.loads(snapshot)
    model = document["processes"][2]
    for n in range(LARGE_COPIES):
        process = copy.deepcopy(model)
        process["id"] = 100_000 + 4 * n
        process["handle"] = 1_000_000 + 4 * n
        document["processes"].append(process)
    return json.dumps(document).encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snapshot", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--user", default="admin")
    parser.add_argument("--password", default="geheim")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    with open(args.snapshot, "rb") as f:
        snapshot = f.read()
    large = large_snapshot(snapshot)
    expected = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()
    out_lock = threading.Lock()

    def say(line):
        with out_lock:
            print(line, flush=True)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):  # the test reads what say() prints, nothing else
            pass

        def answer(self, status, body, headers=()):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            path = self.path
            if path == "/auth/capture":
                if self.headers.get("Authorization") != expected:
                    say(f"GET {path} 401")
                    self.answer(401, b"no", [("WWW-Authenticate", 'Basic realm="ruroviz"')])
                    return
                path = "/capture"
            if path in ("/capture", "/large"):
                body = snapshot if path == "/capture" else large
                zipped = "gzip" in self.headers.get("Accept-Encoding", "")
                say(f"GET {self.path} {'gzip' if zipped else 'plain'}")
                if zipped:
                    self.answer(200, gzip.compress(body),
                                [("Content-Type", "application/json"),
                                 ("Content-Encoding", "gzip")])
                else:
                    self.answer(200, body, [("Content-Type", "application/json")])
            elif path == "/endless":
                say(f"GET {path} endless")
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Connection", "close")
                self.end_headers()
                try:
                    self.wfile.write(ENDLESS_HEAD)
                    while True:
                        self.wfile.write(ENDLESS_RECORD)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                    say(f"GET {path} stopped")
                self.close_connection = True
            elif path == "/endless-gzip":
                say(f"GET {path} endless")
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Connection", "close")
                self.end_headers()
                packer = zlib.compressobj(9, zlib.DEFLATED, 31)  # 31: a gzip stream
                try:
                    self.wfile.write(packer.compress(ENDLESS_HEAD))
                    while True:
                        self.wfile.write(packer.compress(ENDLESS_RECORD * 64))
                        self.wfile.write(packer.flush(zlib.Z_SYNC_FLUSH))
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                    say(f"GET {path} stopped")
                self.close_connection = True
            elif path == "/garbage":
                say(f"GET {path} garbage")
                self.answer(200, b"<html>not a snapshot</html>")
            else:
                say(f"GET {path} 404")
                self.answer(404, b"not here")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(args.lifetime, server.shutdown).start()
    say(f"port {server.server_address[1]}")
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
