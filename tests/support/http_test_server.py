#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 for the tests of HTTP requests.

Usage: http_test_server.py [--tls CERT KEY]
Binds port 0, prints "PORT <port> PID <pid>" on its first line of standard output, and serves
until it is terminated. Paths:
  /text               200 "hello"
  /empty              200 with an empty body
  /missing            404 "not here"
  /chunked?n=N        200, N bytes (default 1 MiB) in chunks of 65536 (bytes i % 251 within each),
                      no Content-Length
  /headers            200, the request's header lines in its body; answers with X-Test: yes
                      (any method)
  /redirect?to=URL&n=N  302 to URL (default /text), with N header lines X-Pad-<i> of 1000 bytes
                      each (default none)
  /loop               302 to itself, for ever
  /slow?ms=N          waits N ms, then 200 "slow"
  /hold?ms=N          counts itself in flight while it waits N ms, then 200 "held"
  /stats              200 "<most in flight at once> <hold requests served>"
  /drip?n=N&ms=M      200 announcing N bytes (none with &nolength=1), one byte (&block=K: K bytes)
                      every M ms
  /endless            200, chunked without end (until the client goes)
  /announce?n=N&code=C  status C (default 200) announcing N bytes (default 2**40); sends 10 of
                      them, then holds for ten minutes
  /bigheaders?n=N     status 200 with N header lines X-Line-<i> of 1000 bytes each (default 300),
                      then "big"
  /raw/<name>         the reply RAW[<name>] as it stands, then the connection closes
  any other method    200 "<METHOD> <content type> <body>" (the body as received)
"""
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
STATE = {"in_flight": 0, "most": 0, "held": 0}

# Replies no well-formed server sends, written as they stand.
RAW = {
    "nostatus": b"garbage\r\n\r\nbody",
    "hugecode": b"HTTP/1.1 2000000000000 OK\r\nContent-Length: 2\r\n\r\nok",
    "negativecode": b"HTTP/1.1 -200 OK\r\nContent-Length: 2\r\n\r\nok",
    "longstatus": b"HTTP/1.1 200 " + b"O" * 102400 + b"\r\nContent-Length: 2\r\n\r\nok",
    "barelf": b"HTTP/1.1 200 OK\nX-A: b\nContent-Length: 2\n\nok",
    "trailer": b"HTTP/1.1 200 OK\r\nX-A: b\r\nTransfer-Encoding: chunked\r\n\r\n"
               b"2\r\nok\r\n0\r\nHTTP/1.1: 404\r\n\r\n",
    "longline": b"HTTP/1.1 200 OK\r\nX-A: b\r\nX-Long: " + b"l" * 102400 + b"\r\nContent-Length: 2\r\n\r\nok",
    "hugelength": b"HTTP/1.1 200 OK\r\nX-A: b\r\nContent-Length: 99999999999999999999999\r\n\r\nok",
    "nothing": b"",
    # A redirect whose lines end in bare LF, followed to /text.
    "redirectlf": b"HTTP/1.1 302 Found\nLocation: /text\nX-Redirect: yes\nContent-Length: 0\nConnection: close\n\n",
    # Replies cut off inside their header lines, the final one's or an interim one's.
    "cutheaders": b"HTTP/1.1 200 OK\r\nX-A: b\r\n",
    "continuecut": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX-A: b\r\n",
    "continueonly": b"HTTP/1.1 100 Continue\r\nX-C: d\r\n\r\n",
    "continuepart": b"HTTP/1.1 100 Continue\r\nX-C: d\r\n",
    "nocolon": b"HTTP/1.1 200 OK\r\nX-A: b\r\nNoColonLine\r\nContent-Length: 2\r\n\r\nok",
    # Content-Length lines that give one length, and lines that do not.
    "samelengths": b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello",
    "samelist": b"HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nhello",
    "twolengths": b"HTTP/1.1 200 OK\r\nX-A: b\r\nContent-Length: 5\r\nContent-Length: 10\r\n\r\nhelloworld",
    "listlength": b"HTTP/1.1 200 OK\r\nX-A: b\r\nContent-Length: 5, 10\r\n\r\nhelloworld",
    "wordlength": b"HTTP/1.1 200 OK\r\nX-A: b\r\nContent-Length: five\r\n\r\nhello",
    # Chunked bodies whose trailer line is 4095 bytes and 4096 bytes long, its CR LF counted.
    "trailer4095": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n"
                   b"X-T: " + b"t" * 4088 + b"\r\n\r\n",
    "longtrailer": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n"
                   b"X-T: " + b"t" * 4089 + b"\r\n\r\n",
    "badcoding": b"HTTP/1.1 200 OK\r\nX-A: b\r\nTransfer-Encoding: bogus\r\n\r\nxyz",
    # 302s to /text announcing a body past the bound, the Location line before and after the length.
    "redirectbig": b"HTTP/1.1 302 Found\r\nLocation: /text\r\nContent-Length: 1099511627776\r\n\r\n",
    "redirectoverflow": b"HTTP/1.1 302 Found\r\nContent-Length: 99999999999999999999999\r\nLocation: /text\r\n\r\n",
    "zerobyte": b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab\x00cd",
}


def exact_headers(total):
    """A reply whose header lines (status line and blank line counted) come to `total` bytes, each
    line of them at most 50000 bytes; its body is "big"."""
    head = b"HTTP/1.1 200 OK\r\n"
    tail = b"Content-Length: 3\r\n\r\n"
    lines = []
    left = total - len(head) - len(tail)
    while left > 0:
        size = min(50000, left)
        name = b"X-Pad-%d: " % len(lines)
        lines.append(name + b"p" * (size - len(name) - 2) + b"\r\n")
        left -= size
    reply = head + b"".join(lines) + tail
    assert len(reply) == total
    return reply + b"big"


RAW["exactheaders"] = exact_headers(262144)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        wait = int(query.get("ms", ["0"])[0]) / 1000.0
        if url.path == "/text":
            self.reply(200, b"hello", [("Content-Type", "text/plain")])
        elif url.path == "/empty":
            self.reply(200, b"")
        elif url.path == "/missing":
            self.reply(404, b"not here")
        elif url.path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            block = bytes(i % 251 for i in range(65536))
            left = int(query.get("n", [str(1 << 20)])[0])
            while left > 0:
                piece = block[:left]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                left -= len(piece)
            self.wfile.write(b"0\r\n\r\n")
        elif url.path == "/headers":
            self.echo_headers()
        elif url.path == "/redirect":
            pad = [("X-Pad-%d" % i, "p" * 1000) for i in range(int(query.get("n", ["0"])[0]))]
            self.reply(302, b"", [("Location", query.get("to", ["/text"])[0])] + pad)
        elif url.path == "/loop":
            self.reply(302, b"", [("Location", "/loop")])
        elif url.path == "/slow":
            time.sleep(wait)
            self.reply(200, b"slow")
        elif url.path == "/hold":
            with LOCK:
                STATE["in_flight"] += 1
                STATE["most"] = max(STATE["most"], STATE["in_flight"])
            time.sleep(wait)
            with LOCK:
                STATE["in_flight"] -= 1
                STATE["held"] += 1
            self.reply(200, b"held")
        elif url.path == "/drip":
            count = int(query.get("n", ["100"])[0])
            self.send_response(200)
            if "nolength" not in query:
                self.send_header("Content-Length", str(count))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            block = int(query.get("block", ["1"])[0])
            for at in range(0, count, block):
                time.sleep(wait)
                self.wfile.write(b"d" * min(block, count - at))
                self.wfile.flush()
        elif url.path == "/endless":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            block = b"e" * 65536
            while True:
                self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
        elif url.path == "/announce":
            self.send_response(int(query.get("code", ["200"])[0]))
            self.send_header("Content-Length", query.get("n", [str(2 ** 40)])[0])
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(600)
        elif url.path == "/bigheaders":
            self.send_response(200)
            for i in range(int(query.get("n", ["300"])[0])):
                self.send_header("X-Line-%d" % i, "h" * 1000)
            self.send_header("Content-Length", "3")
            self.end_headers()
            self.wfile.write(b"big")
        elif url.path.startswith("/raw/") and url.path[5:] in RAW:
            self.wfile.write(RAW[url.path[5:]])
            self.wfile.flush()
            self.close_connection = True
        elif url.path == "/stats":
            with LOCK:
                text = "%d %d" % (STATE["most"], STATE["held"])
            self.reply(200, text.encode())
        else:
            self.reply(404, b"")

    def echo_headers(self):
        text = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
        self.reply(200, text.encode(), [("X-Test", "yes")])

    def echo(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        if self.path == "/headers":
            self.echo_headers()
            return
        kind = self.headers.get("Content-Type", "-")
        self.reply(200, b"%s %s " % (self.command.encode(), kind.encode()) + body)

    do_POST = do_PUT = do_DELETE = do_PATCH = echo


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d PID %d" % (server.server_address[1], os.getpid()), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
