"""What the peers of the game tests share: waiting for an exact number of bytes, listening, and
telling the test script the port a peer listens on."""
import os
import select
import socket
import time


def read_exact(s, n, limit=10.0):
    """The next n bytes of socket s; RuntimeError when they do not come within `limit` seconds
    or the connection closes first."""
    data = b""
    end = time.time() + limit
    while len(data) < n:
        left = end - time.time()
        if left <= 0:
            raise RuntimeError("timed out after %d of %d bytes (have %r)" % (len(data), n, data[:64]))
        r, _, _ = select.select([s], [], [], left)
        if r:
            chunk = s.recv(n - len(data))
            if not chunk:
                raise RuntimeError("closed after %d of %d bytes (have %r)" % (len(data), n, data[:64]))
            data += chunk
    return data


def publish_port(port):
    """Writes the port to $QX_PEER_PORT_FILE (through another name, so that it is never read
    half written) and logs it."""
    port_file = os.environ["QX_PEER_PORT_FILE"]
    with open(port_file + ".part", "w") as f:
        f.write("%d\n" % port)
    os.rename(port_file + ".part", port_file)
    print("listening on", port, flush=True)


def listen_published(backlog=1):
    """A TCP socket listening on a free port of 127.0.0.1, its port published as above."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(backlog)
    publish_port(listener.getsockname()[1])
    return listener
