"""Drives the game's remote debugger on 127.0.0.1:6502: checks the replies byte for byte where
they are fixed (status, state while running, missing instances, unknown arrays), reads the game
description, pauses and resumes, sets a breakpoint in the step event and steps by instruction and
by line, then ends the game with a watch. Passes when every step checked out."""
import os
import select
import signal
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from peer_wire import publish_port, read_exact  # noqa: E402

MAGIC = 0xBE11C0DE
HEAD = struct.pack("<II", MAGIC, 44)
GREETING = b"QX:Studio-Connect\0"
HANDSHAKE = struct.pack("<III", 0xCAFEBABE, 0xDEADB00B, 16) + b"\0" * 4
REPLY = struct.pack("<III", 0xDEAFBEAD, 0xF00DBEEB, 12)
done = []


def log(*a):
    print(*a, flush=True)


def req(command, rest=b""):
    body = struct.pack("<III", MAGIC, 44, command) + rest
    return body + b"\0" * (44 - len(body)) if len(body) < 44 else body


def counted(command, entries, n):
    body = struct.pack("<I", n) + entries
    return struct.pack("<IIII", MAGIC, 44, command, 16 + len(body)) + body


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data


def drain(s, quiet=0.4):
    """Everything that arrives until the line is quiet."""
    data = b""
    while True:
        r, _, _ = select.select([s], [], [], quiet)
        if not r:
            return data
        chunk = s.recv(1 << 20)
        if not chunk:
            return data
        data += chunk


class Reader:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def u32(self):
        v = struct.unpack_from("<I", self.data, self.at)[0]
        self.at += 4
        return v

    def f64(self):
        v = struct.unpack_from("<d", self.data, self.at)[0]
        self.at += 8
        return v

    def text(self):
        n = self.u32()
        raw = self.data[self.at:self.at + n]
        self.at += n
        if not raw.endswith(b"\0"):
            raise RuntimeError("string without its NUL")
        return raw[:-1].decode("utf-8", "replace")

    def tag(self, name):
        got = self.data[self.at:self.at + 4]
        self.at += 4
        if got != name[::-1].encode():
            raise RuntimeError("expected tag %s, got %r" % (name, got))

    def value(self):
        kind = self.u32()
        if kind & 0xFFFFFF == 0:
            return self.f64()
        if kind & 0xFFFFFF == 1:
            return self.text()
        return ("word", self.u32())


def check(name, ok):
    if not ok:
        raise RuntimeError("check failed: " + name)
    done.append(name)
    log("ok:", name)


def status(s):
    s.sendall(req(1))
    head = read_exact(s, 12)
    n = struct.unpack("<I", read_exact(s, 4))[0]
    read_exact(s, n)
    return struct.unpack_from("<I", head, 8)[0]


def wait_paused(s, want):
    end = time.time() + 10
    while time.time() < end:
        if status(s) == want:
            return True
        time.sleep(0.02)
    return False


def state(s):
    s.sendall(req(10))
    data = drain(s)
    r = Reader(data)
    if data[:8] != HEAD:
        raise RuntimeError("bad state header")
    if len(data) < 12:  # running: the header alone
        return None, None
    r.at = 8
    return r.u32(), (r.u32() if len(data) > 12 else None)


def wait_moved(s, before):
    """The state once the game is paused again somewhere else than `before` (a step asked for has
    been taken, however long the game takes to take it); None after 10 s."""
    end = time.time() + 10
    while time.time() < end:
        if status(s) == 1:
            where = state(s)
            if where[0] is not None and where != before:
                return where
        time.sleep(0.02)
    return None


def describe(s):
    s.sendall(req(2))
    data = drain(s, 1.0)
    r = Reader(data, 12)
    check("description header", data[:12] == HEAD + struct.pack("<I", 2))
    r.tag("VER_")
    check("version 1", r.u32() == 1)
    r.tag("CODE")
    codes = {}
    for _ in range(r.u32()):
        r.u32()
        name = r.text()
        n = r.u32()
        codes[name] = data[r.at:r.at + n]
        r.at += (n + 3) & ~3
    r.tag("OBJ_")
    events = {}
    for _ in range(r.u32()):
        index, flags, sprite, mask, depth, parent = [r.u32() for _ in range(6)]
        name = r.text()
        for etype in range(11):
            for _ in range(r.u32()):
                sub, code_index, address, code_name = r.u32(), r.u32(), r.u32(), r.text()
                events[(name, etype, sub)] = (address, code_name)
    r.tag("SCRT")
    scripts = {}
    for _ in range(r.u32()):
        code_index, address, name = r.u32(), r.u32(), r.text()
        scripts[name] = address
    r.tag("FUNC")
    functions = [r.text() for _ in range(r.u32())]
    builtins = [r.text() for _ in range(r.u32())]
    users = {}
    for _ in range(r.u32()):
        vid = r.u32()
        users[r.text()] = vid
    r.u32()
    for _ in range(r.u32()):
        r.u32()
        r.text()
    check("description read to its end", r.at == len(data))
    check("functions named", "network_create_socket" in functions and "show_debug_message" in functions)
    check("variables named", "x" in builtins and "counter" in users)
    check("step event listed", ("obj_ctrl", 3, 0) in events)
    return events[("obj_ctrl", 3, 0)][0], scripts


connection = []


def run(port_listener):
    s = None
    end = time.time() + 20
    while s is None:
        try:
            s = socket.create_connection(("127.0.0.1", 6502), timeout=2)
        except OSError:
            if time.time() > end:
                raise
            time.sleep(0.1)
    connection.append(s)
    check("greeting", read_exact(s, 18) == GREETING)
    s.sendall(HANDSHAKE)
    check("handshake reply", read_exact(s, 12) == REPLY)

    # Two status requests in one send: two replies, the second with nothing relayed.
    s.sendall(req(1) + req(1))
    head = read_exact(s, 16)
    read_exact(s, struct.unpack_from("<I", head, 12)[0])
    check("status exact", read_exact(s, 17) == HEAD + struct.pack("<II", 0, 1) + b"\0")
    s.sendall(req(10))
    check("state while running is the header alone", drain(s) == HEAD)

    step_code, scripts = describe(s)

    s.sendall(req(3))
    check("paused", wait_paused(s, 1))
    where, _ = state(s)
    check("paused outside code", where == 0xFFFFFFFF)
    s.sendall(req(4))
    check("resumed", wait_paused(s, 0))

    s.sendall(counted(7, struct.pack("<II", 100001, 4242), 2))
    head = read_exact(s, 20)
    total = struct.unpack_from("<I", head, 12)[0]
    body = read_exact(s, total - 20)
    check("instance dump", struct.unpack_from("<I", body, 0)[0] == 100001 and body[-4:] == b"\xff\xff\xff\xff")

    s.sendall(counted(9, struct.pack("<I", 1) + string("1+2") + struct.pack("<I", 2) + string("nonsense(") +
                      struct.pack("<I", 3) + string("global.counter > 0"), 3))
    head = read_exact(s, 20)
    r = Reader(read_exact(s, struct.unpack_from("<I", head, 12)[0] - 20))
    values = {}
    for _ in range(struct.unpack_from("<I", head, 16)[0]):
        wid = r.u32()
        values[wid] = r.value()
    check("watches", values == {1: 3.0, 2: "Unable to evaluate", 3: 1.0})

    s.sendall(counted(11, struct.pack("<I", 0x12345678), 1))
    check("unknown array", read_exact(s, 28) == HEAD + struct.pack("<IIIII", 11, 28, 1, 0x12345678, 0))

    # A breakpoint at the step event's first instruction.
    s.sendall(req(8, struct.pack("<IB", step_code, 1)))
    check("stopped at the breakpoint", wait_paused(s, 1))
    code, offset = state(s)
    check("state names the breakpoint", (code, offset) == (step_code, 0))
    s.sendall(req(5))
    code1, offset1 = wait_moved(s, (code, offset)) or (None, None)
    log("after one instruction:", code1, offset1)
    check("one instruction on", code1 == step_code and offset1 is not None and offset1 > 0)
    s.sendall(req(6))
    moved = wait_moved(s, (code1, offset1))
    check("stopped again after the line step", moved is not None)
    code2, offset2 = moved
    log("after one line:", code2, offset2)
    check("a line step moves on", offset2 is not None)
    if scripts:
        check("the script is listed", "scr_tick" in scripts)
    s.sendall(req(8, struct.pack("<IB", step_code, 0)))
    s.sendall(req(4))
    check("running again", wait_paused(s, 0))

    s.sendall(counted(9, struct.pack("<I", 9) + string("game_end()"), 1))
    drain(s)
    s.close()
    done.append("finished")


def verdict(signum, frame):
    log("stopped; done:", done)
    sys.exit(0 if "finished" in done else 1)


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
publish_port(listener.getsockname()[1])
signal.signal(signal.SIGTERM, verdict)
signal.alarm(100)
try:
    run(listener)
except Exception as e:
    log("peer error:", e)
    # Hanging up lets the game run on (and end by itself).
    for c in connection:
        c.close()
while True:
    signal.pause()
