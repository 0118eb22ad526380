"""Listens on a free port of 127.0.0.1, hands it to the runner, and when the runner stops it
(SIGTERM) passes only if the game saved that port in its save area."""
import os
import signal
import socket
import sys

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
port = listener.getsockname()[1]
port_file = os.environ["QX_PEER_PORT_FILE"]
with open(port_file + ".part", "w") as f:
    f.write("%d\n" % port)
os.rename(port_file + ".part", port_file)
print("listening on port", port)


def verdict(signum, frame):
    path = os.path.join(os.environ["XDG_DATA_HOME"], "harness_peer", "port.txt")
    try:
        with open(path, "rb") as f:
            saved = f.read().rstrip(b"\0").decode()
    except OSError as e:
        print("stopped, but the game saved no port:", e)
        sys.exit(1)
    print("stopped; the game saved port", saved)
    sys.exit(0 if saved == str(port) else 1)


def never_stopped(signum, frame):
    print("never stopped by the runner")
    sys.exit(1)


signal.signal(signal.SIGTERM, verdict)
signal.signal(signal.SIGALRM, never_stopped)
signal.alarm(60)
while True:
    signal.pause()
