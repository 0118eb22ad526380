"""An HTTP server on a free port of 127.0.0.1 for the game's requests. It hands its port to the
runner and, stopped by the runner (SIGTERM), passes when it answered the five requests the game
makes: GET /text, GET /empty, POST /echo, PUT /echo, GET /missing."""
import http.server
import os
import signal
import sys
import threading

SERVED = []
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body):
        self.send_response(code)
        self.send_header("X-Peer", self.command + " " + self.path)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with LOCK:
            SERVED.append(self.command + " " + self.path)

    def do_GET(self):
        if self.path == "/text":
            self.reply(200, b"hello")
        elif self.path == "/empty":
            self.reply(200, b"")
        else:
            self.reply(404, b"gone")

    def echo(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        text = "%s %s %s %s" % (self.command, self.headers.get("Content-Type", "-"),
                                self.headers.get("X-Game", "-"), body.decode())
        self.reply(200, text.encode())

    do_POST = do_PUT = echo


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
port_file = os.environ["QX_PEER_PORT_FILE"]
with open(port_file + ".part", "w") as f:
    f.write("%d\n" % server.server_address[1])
os.rename(port_file + ".part", port_file)
print("listening on port", server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()

EXPECTED = sorted(["GET /text", "GET /empty", "POST /echo", "PUT /echo", "GET /missing"])


def verdict(signum, frame):
    with LOCK:
        served = sorted(SERVED)
    print("served:", served, flush=True)
    sys.exit(0 if served == EXPECTED else 1)


def never_stopped(signum, frame):
    print("never stopped by the runner", flush=True)
    sys.exit(1)


signal.signal(signal.SIGTERM, verdict)
signal.signal(signal.SIGALRM, never_stopped)
signal.alarm(90)
while True:
    signal.pause()
