#!/usr/bin/env python3
"""Writes the small PNG images of this test game (run once; the images are committed)."""
import struct
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)
# Two frames of 10 x 10 side by side, each an 8 x 8 square inside a clear border of one pixel:
# frame 0 magenta, frame 1 cyan.
write_png("images/spr_box.png", 20, 10,
          lambda x, y: CLEAR if x % 10 in (0, 9) or y in (0, 9) else ((255, 0, 255, 255) if x < 10 else (0, 255, 255, 255)))
write_png("images/bg_red.png", 4, 4, lambda x, y: (255, 0, 0, 255))
write_png("images/bg_blue.png", 8, 8, lambda x, y: (0, 0, 255, 255))
# Tiles: the left 8 x 8 green, the right 8 x 8 yellow.
write_png("images/bg_tiles.png", 16, 8, lambda x, y: (0, 255, 0, 255) if x < 8 else (255, 255, 0, 255))
