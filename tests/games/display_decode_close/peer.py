"""An HTTP server on a free port of 127.0.0.1 serving one large progressive JPEG, whose decoding
takes seconds. The photograph is made once the photo_jpeg build product has been copied beside
the game, and put into the game directory as big.jpg when whole (the game waits for it there
before it asks for it). When it is served the player is pinned to one processor that a spinning
process shares, so that the decoding lasts well past the close request on a fast machine too.
Stopped by the runner (SIGTERM), it passes when the photograph was asked for."""
import os
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import image_peer  # noqa: E402

PHOTO = []
SPINNER = []
UNPIN = []


def make_photo():
    for _ in range(600):
        if os.path.exists("photo_jpeg"):
            break
        time.sleep(0.1)
    subprocess.run(["./photo_jpeg", "8000", "8000", "progressive", "444", "big.part"], check=True)
    with open("big.part", "rb") as f:
        PHOTO.append(f.read())
    os.rename("big.part", "big.jpg")
    print("photograph made: %d bytes" % len(PHOTO[0]), flush=True)


def pin_the_player():
    pinned = image_peer.pin_the_player()
    if pinned is not None:
        SPINNER.append(pinned[0])
        UNPIN.append(pinned[1])
        threading.Timer(30.0, stop_spinning).start()


def stop_spinning():
    while SPINNER:
        spinner = SPINNER.pop()
        spinner.kill()
        spinner.wait()
    while UNPIN:
        UNPIN.pop()()


def reply(path):
    if path != "/big.jpg" or not PHOTO:
        return 404, b""
    if not SPINNER:
        pin_the_player()
    return 200, PHOTO[0]


threading.Thread(target=make_photo, daemon=True).start()
image_peer.serve(reply, ["/big.jpg"], stop=stop_spinning, alarm=250)
