"""An HTTP server on a free port of 127.0.0.1 serving large photographs and PNG bombs, and the
same bombs written into the game directory as files. The photographs are made on request by the
photo_jpeg build product (copied beside the game); before the first one is served, the player
is pinned to one processor that a spinning process shares, as on a busy machine, until some
seconds after the last one went out.
Stopped by the runner (SIGTERM), it passes when every file was asked for with the player pinned."""
import os
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import image_peer  # noqa: E402


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def one_pixel_png(before, idat):
    """A 1 x 1 RGBA PNG with the chunks `before` ahead of its image data `idat` (a zlib stream),
    cut into chunks of 1 MB."""
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    step = 1 << 20
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(chunk(k, d) for k, d in before)
            + b"".join(chunk(b"IDAT", idat[i:i + step]) for i in range(0, len(idat), step))
            + chunk(b"IEND", b""))


def zeros_stream(periods):
    """A zlib stream of 1 + 258 * (1 + 8 * periods) zero bytes made without compressing them: a
    fixed-Huffman block of a literal 0 and matches of 258 bytes at distance 1 (13 bits each;
    eight of them fill 13 whole bytes, which repeat)."""
    bits = []

    def huffman(code, count):
        bits.extend((code >> (count - 1 - i)) & 1 for i in range(count))

    def match():
        huffman(0xC5, 8)
        huffman(0, 5)

    def packed(b):
        return bytes(sum(bit << i for i, bit in enumerate(b[k:k + 8])) for k in range(0, len(b), 8))

    bits.extend([1, 1, 0])  # the last block, fixed codes
    huffman(0x30, 8)  # literal 0
    match()
    start = packed(bits)
    bits.clear()
    for _ in range(8):
        match()
    period = packed(bits)
    bits.clear()
    huffman(0, 7)  # end of block
    length = 1 + 258 * (1 + 8 * periods)
    return (b"\x78\x01" + start + period * periods + packed(bits)
            + struct.pack(">I", (length % 65521) << 16 | 1))


# 60 compressed texts of 7,900,000 spaces each; image data inflating to 1.08 GB of zeros.
TEXT = b"Comment\x00\x00" + zlib.compress(b" " * 7900000, 9)
TEXTS_PNG = one_pixel_png([(b"zTXt", TEXT)] * 60, zlib.compress(b"\x00\x0a\x14\x1e\x28"))
ZEROS_PNG = one_pixel_png([], zeros_stream(1 << 19))
for name, data in (("texts.png", TEXTS_PNG), ("zeros.png", ZEROS_PNG)):
    with open(name, "wb") as f:
        f.write(data)

PHOTOS = {"/photo444.jpg": ["4000", "4000", "progressive", "444"],
          "/photo420.jpg": ["4000", "4000", "progressive", "420"]}
REPLIES = {"/texts.png": TEXTS_PNG, "/zeros.png": ZEROS_PNG}
LOCK = threading.Lock()
PINNED = []
SPINNER = []
UNPIN = []
SENT_PHOTOS = set()


def pin_the_player():
    """Pins the player and a spinning process to one processor. True when the player was found."""
    pinned = image_peer.pin_the_player()
    if pinned is None:
        return False
    SPINNER.append(pinned[0])
    UNPIN.append(pinned[1])
    return True


def stop_spinning():
    """Ends the spinner and gives the player its processors back, some seconds after the last
    photograph went out, once its decoding has had the busy processor: the rest of the run
    (making sprites of the photographs) need not crawl on a loaded machine."""
    for spinner in SPINNER:
        spinner.kill()
        spinner.wait()
    for unpin in UNPIN:
        unpin()


def photo(path):
    with LOCK:
        if not PINNED:
            PINNED.append(pin_the_player())
    with tempfile.NamedTemporaryFile(suffix=".jpg") as out:
        subprocess.run(["./photo_jpeg"] + PHOTOS[path] + [out.name], check=True)
        return out.read()


def photo_sent(path):
    if path not in PHOTOS:
        return
    with LOCK:
        SENT_PHOTOS.add(path)
        if SENT_PHOTOS == set(PHOTOS):
            threading.Timer(5.0, stop_spinning).start()


def reply(path):
    if path in PHOTOS:
        return 200, photo(path)
    return (200, REPLIES[path]) if path in REPLIES else (404, b"")


image_peer.serve(reply, list(REPLIES) + list(PHOTOS), sent=photo_sent, content=lambda: PINNED == [True],
                 stop=stop_spinning, alarm=110)
