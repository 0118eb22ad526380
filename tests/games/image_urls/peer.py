"""An HTTP server on a free port of 127.0.0.1 serving the images the game loads from web
addresses: PNG images made here, a text, a PNG under an error status, a PNG too large to load,
JPEG and GIF headers that claim too much, and a JPEG of the game's own files.
Stopped by the runner (SIGTERM), it passes when every image was asked for."""
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import image_peer  # noqa: E402


def png(width, height, pixel):
    """A PNG of 8-bit RGBA pixels; pixel(x, y) gives (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def jpeg_segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def entropy(bits):
    """Entropy-coded bytes of a string of '0' and '1', padded with ones, each 0xFF stuffed."""
    bits += "1" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return data.replace(b"\xff", b"\xff\x00")


def progressive_grey_jpeg(width, height, ac_scans):
    """A progressive grey JPEG: one DC scan giving every block the same value, then ac_scans
    scans of the AC coefficients, each ending every block at once with end-of-band runs of
    32767 blocks. Small as a file, each scan walks every block of the image. The DC scan holds
    the data of at most 2^20 blocks; the decoder makes up the rest."""
    scan = lambda ss, se: jpeg_segment(0xDA, bytes([1, 1, 0x00, ss, se, 0x00]))
    # One code of one bit in each table: the DC difference 0, and an end-of-band run of
    # 2^14 blocks plus 14 bits.
    tables = bytes([0x00, 1] + [0] * 15 + [0x00, 0x10, 1] + [0] * 15 + [0xE0])
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    runs = entropy(("0" + "1" * 14) * (-(-blocks // 32767)))
    return (b"\xff\xd8" + jpeg_segment(0xDB, b"\x00" + b"\x01" * 64)
            + jpeg_segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
            + jpeg_segment(0xC4, tables) + scan(0, 0) + entropy("0" * min(blocks, 1 << 20))
            + (scan(1, 63) + runs) * ac_scans + b"\xff\xd9")


def gif_of_frame(screen, frame):
    """A GIF of a screen of screen x screen pixels and two colours whose first image's descriptor
    says frame x frame, followed by the data of a few pixels."""
    return (b"GIF89a" + struct.pack("<HHBBB", screen, screen, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
            + b"," + struct.pack("<HHHHB", 0, 0, frame, frame, 0) + b"\x02\x02\x44\x01\x00;")


RED, BLUE, GREEN = (255, 0, 0, 255), (0, 0, 255, 255), (0, 255, 0, 255)
# Two frames side by side: red on the left, blue on the right.
STRIP = png(4, 2, lambda x, y: RED if x < 2 else BLUE)
# Green with a half-transparent top row.
PLATE = png(3, 5, lambda x, y: (0, 255, 0, 128) if y == 0 else GREEN)
# Wider than any image the player accepts.
WIDE = png(20000, 1, lambda x, y: RED)
# Headers that would cost the player gigabytes or minutes: a progressive frame of 32000 x 32000,
# 3000 scans over the largest image allowed, a GIF frame of 30000 x 30000 in a small screen.
HUGE_JPEG = progressive_grey_jpeg(32000, 32000, 1)
SCANS_JPEG = progressive_grey_jpeg(16384, 4096, 3000)
HUGE_GIF = gif_of_frame(16, 30000)
# The game's local JPEG, which only a web address may deliver.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "datafiles", "photo.jpg"), "rb") as f:
    PHOTO = f.read()

REPLIES = {
    "/strip.png": (200, STRIP),
    "/plate.png": (200, PLATE),
    "/note.txt": (200, b"not an image"),
    "/gone.png": (404, STRIP),
    "/wide.png": (200, WIDE),
    "/huge.jpg": (200, HUGE_JPEG),
    "/scans.jpg": (200, SCANS_JPEG),
    "/huge.gif": (200, HUGE_GIF),
    "/photo.jpg": (200, PHOTO),
}
image_peer.serve(lambda path: REPLIES.get(path, (404, b"no such file")), REPLIES)
