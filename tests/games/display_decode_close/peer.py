"""An HTTP server on a free port of 127.0.0.1 serving one large JPEG that is slow to decode by its
nature: 8000 x 8000 pixels of full-colour noise, progressive and arithmetic-coded (the decode
takes many seconds on any machine, however fast and idle). The image is the build product
noise_8000.jpg, copied beside the game before the player starts. The peer says in its log when
the image has gone out whole, so that the test's steps can wait for the decode to begin.
Stopped by the runner (SIGTERM), it passes when the image was asked for."""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import image_peer  # noqa: E402


def reply(path):
    if path != "/big.jpg":
        return 404, b""
    with open("noise_8000.jpg", "rb") as f:
        return 200, f.read()


image_peer.serve(reply, ["/big.jpg"], sent=lambda path: print("sent whole:", path, flush=True), alarm=250)
