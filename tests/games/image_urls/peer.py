"""An HTTP server on a free port of 127.0.0.1 serving the images the game loads from web
addresses: PNG images made here, a text, a PNG under an error status and a PNG too large to load.
Stopped by the runner (SIGTERM), it passes when every image was asked for."""
import http.server
import os
import signal
import struct
import sys
import threading
import zlib


def png(width, height, pixel):
    """A PNG of 8-bit RGBA pixels; pixel(x, y) gives (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


RED, BLUE, GREEN = (255, 0, 0, 255), (0, 0, 255, 255), (0, 255, 0, 255)
# Two frames side by side: red on the left, blue on the right.
STRIP = png(4, 2, lambda x, y: RED if x < 2 else BLUE)
# Green with a half-transparent top row.
PLATE = png(3, 5, lambda x, y: (0, 255, 0, 128) if y == 0 else GREEN)
# Wider than any image the player accepts.
WIDE = png(20000, 1, lambda x, y: RED)

REPLIES = {
    "/strip.png": (200, STRIP),
    "/plate.png": (200, PLATE),
    "/note.txt": (200, b"not an image"),
    "/gone.png": (404, STRIP),
    "/wide.png": (200, WIDE),
}
SERVED = []
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        code, body = REPLIES.get(self.path, (404, b"no such file"))
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with LOCK:
            SERVED.append(self.path)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
port_file = os.environ["QX_PEER_PORT_FILE"]
with open(port_file + ".part", "w") as f:
    f.write("%d\n" % server.server_address[1])
os.rename(port_file + ".part", port_file)
print("listening on port", server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()


def verdict(signum, frame):
    with LOCK:
        served = sorted(set(SERVED))
    print("served:", served, flush=True)
    sys.exit(0 if served == sorted(REPLIES) else 1)


def never_stopped(signum, frame):
    print("never stopped by the runner", flush=True)
    sys.exit(1)


signal.signal(signal.SIGTERM, verdict)
signal.signal(signal.SIGALRM, never_stopped)
signal.alarm(90)
while True:
    signal.pause()
