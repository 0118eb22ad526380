"""The far side of the socket game test, on 127.0.0.1 only: a server of the game's protocol (the
greeting, the handshake, framed packets) that answers "ping" with "pong"; asked to "serve <port>",
it connects to the game's own server, says hello, checks the echo, sends raw bytes and hangs up;
a UDP socket on the same port number echoes datagrams. Passes when every step happened."""
import os
import select
import signal
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from peer_wire import publish_port, read_exact  # noqa: E402

GREETING = b"QX:Studio-Connect\0"
HANDSHAKE = struct.pack("<III", 0xCAFEBABE, 0xDEADB00B, 16) + b"\0" * 4
REPLY = struct.pack("<III", 0xDEAFBEAD, 0xF00DBEEB, 12)
done = set()


def frame(payload):
    return struct.pack("<III", 0xDEADC0DE, 12, len(payload)) + payload


def read_frame(s):
    magic, header, n = struct.unpack("<III", read_exact(s, 12))
    if magic != 0xDEADC0DE or header != 12:
        raise RuntimeError("not a frame: %x %d" % (magic, header))
    return read_exact(s, n)


def serve_game(port):
    c = socket.create_connection(("127.0.0.1", port), timeout=5)
    greeting = read_exact(c, 18)
    if greeting != GREETING:
        raise RuntimeError("bad greeting %r" % greeting)
    # The handshake goes in two pieces: the game gathers it.
    c.sendall(HANDSHAKE[:5])
    time.sleep(0.05)
    c.sendall(HANDSHAKE[5:])
    if read_exact(c, 12) != REPLY:
        raise RuntimeError("bad handshake reply")
    c.sendall(frame(b"hello server\0"))
    echo = read_frame(c)
    if echo != b"echo:hello server\0":
        raise RuntimeError("bad echo %r" % echo)
    done.add("echo")
    c.sendall(b"rawbytes\0")
    time.sleep(0.1)
    c.close()


def bind_pair():
    for _ in range(50):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        port = listener.getsockname()[1]
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            udp.bind(("127.0.0.1", port))
            return listener, udp, port
        except OSError:
            listener.close()
            udp.close()
    raise RuntimeError("no port free for both TCP and UDP")


listener, udp, port = bind_pair()
listener.listen(4)
publish_port(port)


def verdict(signum, frame_):
    want = {"handshake", "ping", "echo", "udp"}
    print("stopped; done:", sorted(done), flush=True)
    sys.exit(0 if done >= want else 1)


signal.signal(signal.SIGTERM, verdict)
signal.alarm(100)
client = None
while True:
    watch = [listener, udp] + ([client] if client else [])
    r, _, _ = select.select(watch, [], [], 1.0)
    try:
        if listener in r:
            client, _ = listener.accept()
            client.sendall(GREETING)
            if read_exact(client, 16)[:12] != HANDSHAKE[:12]:
                raise RuntimeError("bad handshake")
            client.sendall(REPLY)
            done.add("handshake")
        if udp in r:
            data, sender = udp.recvfrom(65536)
            if data == frame(b"udp hello\0"):
                done.add("udp")
            udp.sendto(data, sender)
        if client is not None and client in r:
            if not client.recv(1, socket.MSG_PEEK):
                print("the game closed its connection", flush=True)
                client.close()
                client = None
                continue
            payload = read_frame(client)
            if payload == b"ping\0":
                done.add("ping")
                client.sendall(frame(b"pong\0"))
            elif payload.startswith(b"serve "):
                serve_game(int(payload[6:].rstrip(b"\0")))
    except Exception as e:  # reported, and the verdict fails for the missing step
        print("peer error:", e, flush=True)
        if client is not None:
            client.close()
        client = None
