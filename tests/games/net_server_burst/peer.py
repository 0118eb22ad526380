"""The far side of the burst test, on 127.0.0.1 only. The game connects (raw) and sends the port
of its server; the peer then connects 50 clients to it at once, without waiting between them.
Each must get the greeting (and then completes the handshake) or the refusal followed by the
close; one that gets neither within 10 s is silent. The counts go back to the game. Passes when
every client was greeted or refused."""
import os
import select
import signal
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from peer_wire import listen_published  # noqa: E402

GREETING = b"QX:Studio-Connect\0"
REFUSAL = b"QX:BYE"
HANDSHAKE = struct.pack("<IIII", 0xCAFEBABE, 0xDEADB00B, 16, 0)
REPLY = struct.pack("<III", 0xDEAFBEAD, 0xF00DBEEB, 12)
CLIENTS = 50
counts = {}
clients = []


def read_until(sockets, done, seconds):
    """Reads each socket into got[s] until done(s, closed) holds for all or the time runs out."""
    got = {s: b"" for s in sockets}
    closed = set()
    waiting = set(sockets)
    end = time.time() + seconds
    while waiting and time.time() < end:
        r, _, _ = select.select(list(waiting), [], [], max(0.0, end - time.time()))
        for s in r:
            try:
                data = s.recv(64)
            except OSError:
                data = b""
            if not data:
                closed.add(s)
            got[s] += data
            if done(got[s], s in closed) or s in closed:
                waiting.discard(s)
            if got[s] == GREETING:
                s.sendall(HANDSHAKE)
    return got, closed


def burst(port):
    for _ in range(CLIENTS):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        clients.append(s)
    got, closed = read_until(clients, lambda data, gone: data == GREETING or gone, 10.0)
    greeted = [s for s in clients if got[s] == GREETING and s not in closed]
    refused = [s for s in clients if got[s] == REFUSAL and s in closed]
    silent = [s for s in clients if got[s] == b"" and s not in closed]
    for s in greeted:
        s.setblocking(True)
    replies, _ = read_until(greeted, lambda data, gone: len(data) >= len(REPLY), 10.0)
    counts.update(greeted=len(greeted), refused=len(refused), silent=len(silent),
                  handshakes=sum(1 for s in greeted if replies[s] == REPLY))
    print("counts", counts, flush=True)
    return "greeted %(greeted)d refused %(refused)d silent %(silent)d handshakes %(handshakes)d" % counts


def verdict(signum, frame_):
    print("stopped; counts:", counts, flush=True)
    whole = counts.get("greeted", 0) + counts.get("refused", 0) == CLIENTS
    sys.exit(0 if whole and counts["handshakes"] == counts["greeted"] else 1)


signal.signal(signal.SIGTERM, verdict)
signal.alarm(100)
listener = listen_published()

game, _ = listener.accept()
text = b""
while not text.endswith(b"\0"):
    data = game.recv(64)
    if not data:
        print("the game closed before sending its port", flush=True)
        break
    text += data
if text.endswith(b"\0"):
    report = burst(int(text.rstrip(b"\0")))
    game.sendall(report.encode() + b"\0")
while True:
    time.sleep(1)
