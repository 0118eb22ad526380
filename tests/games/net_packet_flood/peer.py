"""The far side of the packet flood test, on 127.0.0.1 only. The game connects (raw) and names its
server's port. A first client completes the handshake and sends a million 13-byte frames (a
header and one byte counting the frames) in one go. When the game says "flood", a second client
sends such frames without pause (about 25 MB a second) until the game closes it, and the peer
tells the game so. Passes when the burst was sent whole and the flooder was closed by the game."""
import os
import select
import signal
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from peer_wire import listen_published, read_exact  # noqa: E402

GREETING = b"QX:Studio-Connect\0"
HANDSHAKE = struct.pack("<IIII", 0xCAFEBABE, 0xDEADB00B, 16, 0)
REPLY = struct.pack("<III", 0xDEAFBEAD, 0xF00DBEEB, 12)
HEADER = struct.pack("<III", 0xDEADC0DE, 12, 1)
PACKETS = 1000000
done = set()
keep = []


def frames(first, count):
    return b"".join(HEADER + bytes([(first + i) & 255]) for i in range(count))


def read_text(s, limit=60.0):
    text = b""
    while not text.endswith(b"\0"):
        text += read_exact(s, 1, limit)
    return text[:-1].decode()


def client(port):
    c = socket.create_connection(("127.0.0.1", port), timeout=10)
    if read_exact(c, len(GREETING)) != GREETING:
        raise RuntimeError("no greeting")
    c.sendall(HANDSHAKE)
    if read_exact(c, len(REPLY)) != REPLY:
        raise RuntimeError("no handshake reply")
    keep.append(c)
    return c


def burst(port):
    c = client(port)
    c.settimeout(60)
    c.sendall(frames(0, PACKETS))
    print("burst sent", flush=True)
    done.add("burst")


def flood(port):
    c = client(port)
    c.setblocking(False)
    chunk = frames(0, 40000)  # 520,000 bytes: about 25 MB a second at one chunk each 20 ms
    sent = 0
    end = time.time() + 60
    view = memoryview(b"")
    while time.time() < end:
        # What the socket did not take of the last chunk goes first: the frames stay whole. A
        # new chunk is added only when the socket took the last one, so at most 25 MB a second.
        if len(view) == 0:
            view = memoryview(chunk)
        while len(view) and time.time() < end:
            try:
                n = c.send(view)
                view = view[n:]
                sent += n
            except BlockingIOError:
                break
            except OSError as e:
                print("flooder closed after %d bytes: %s" % (sent, e), flush=True)
                done.add("flood")
                return "flooder closed by the game after sending without pause"
        # A closed connection shows as readable (the reset or the end).
        r, _, _ = select.select([c], [], [], 0.02)
        if r:
            try:
                if not c.recv(65536):
                    raise ConnectionResetError("closed")
            except OSError as e:
                print("flooder closed after %d bytes: %s" % (sent, e), flush=True)
                done.add("flood")
                return "flooder closed by the game after sending without pause"
    return "flooder never closed"


def verdict(signum, frame_):
    print("stopped; done:", sorted(done), flush=True)
    sys.exit(0 if done == {"burst", "flood"} else 1)


signal.signal(signal.SIGTERM, verdict)
signal.alarm(150)
listener = listen_published()

game, _ = listener.accept()
try:
    word, port = read_text(game).split()
    burst(int(port))
    word, port = read_text(game, 120).split()
    report = flood(int(port))
    print(report, flush=True)
    if report.startswith("flooder closed"):
        print("game says:", read_text(game, 20), flush=True)
    game.sendall(report.encode() + b"\0")
except Exception as e:  # the game's output then lacks its last lines; the log says why
    print("failed:", e, flush=True)
while True:
    time.sleep(1)
