"""An HTTP server on a free port of 127.0.0.1 serving one large progressive JPEG, whose decoding
takes seconds. The photograph is made once the photo_jpeg build product has been copied beside
the game, and put into the game directory as big.jpg when whole (the game waits for it there
before it asks for it). When it is served the player is pinned to one processor that a spinning
process shares, so that the decoding lasts well past the close request on a fast machine too.
Stopped by the runner (SIGTERM), it passes when the photograph was asked for."""
import os
import random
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
    """Pins every thread of the player (the process whose arguments name this directory's
    data.win) and a spinning process to one processor."""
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
        cpu = random.choice(sorted(processors))
        set_affinity(pid, {cpu})
        UNPIN.append(lambda: set_affinity(pid, processors))
        SPINNER.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))
        os.sched_setaffinity(SPINNER[0].pid, {cpu})
        print("player %s pinned to processor %d with a spinner" % (pid, cpu), flush=True)
        threading.Timer(30.0, stop_spinning).start()
        return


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
