"""What the peers of the image tests share: an HTTP server on a free port of 127.0.0.1 that
answers each path it is asked for from a function, the port written where the runner reads it,
and the verdict when the runner stops the peer (SIGTERM): content when every path of the table
was asked for (and the test's own condition holds)."""
import http.server
import os
import random
import signal
import subprocess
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


def set_affinity(pid, processors):
    """The processors of every thread of the process."""
    try:
        tids = os.listdir("/proc/%s/task" % pid)
    except OSError:
        return
    for tid in tids:
        try:
            os.sched_setaffinity(int(tid), processors)
        except OSError:
            pass  # a thread that has ended meanwhile


def pin_the_player():
    """Pins every thread of the player (the process whose arguments name the current directory's
    data.win) and a new spinning process to one of its processors, as on a busy machine. Gives
    (the spinner, a function that gives the player its processors back), or None when no player
    was found."""
    game = os.path.join(os.getcwd(), "data.win")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
            if os.fsencode(game) not in args or int(pid) == os.getpid():
                continue
            processors = os.sched_getaffinity(int(pid))
        except OSError:
            continue
        # Any of its processors: two tests run side by side seldom share one.
        cpu = random.choice(sorted(processors))
        set_affinity(pid, {cpu})
        spinner = subprocess.Popen([sys.executable, "-c", "while True: pass"])
        os.sched_setaffinity(spinner.pid, {cpu})
        print("player %s pinned to processor %d with a spinner" % (pid, cpu), flush=True)
        return spinner, lambda: set_affinity(pid, processors)
    return None
