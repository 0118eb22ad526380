"""What the peers of the image tests share: an HTTP server on a free port of 127.0.0.1 that
answers each path it is asked for from a function, the port written where the runner reads it,
and the verdict when the runner stops the peer (SIGTERM): content when every path of the table
was asked for (and the test's own condition holds)."""
import http.server
import signal
import sys
import threading

from peer_wire import publish_port


def serve(reply, paths, sent=lambda path: None, content=lambda: True, stop=lambda: None, alarm=90):
    """Serves until stopped: reply(path) gives (status, body); sent(path) is called once a body
    went out; content() is the test's own condition and stop() its clean-up at the end."""
    served = []
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            code, body = reply(self.path)
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            sent(self.path)
            with lock:
                served.append(self.path)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    publish_port(server.server_address[1])
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def verdict(signum, frame):
        stop()
        with lock:
            asked = sorted(set(served))
        print("served:", asked, flush=True)
        sys.exit(0 if asked == sorted(paths) and content() else 1)

    def never_stopped(signum, frame):
        stop()
        print("never stopped by the runner", flush=True)
        sys.exit(1)

    signal.signal(signal.SIGTERM, verdict)
    signal.signal(signal.SIGALRM, never_stopped)
    signal.alarm(alarm)
    while True:
        signal.pause()
