#!/usr/bin/env python3
"""Writes the small PNG images of this test game (run once; the images are committed)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)
# Two frames of 10 x 10 side by side, each an 8 x 8 square inside a clear border of one pixel:
# frame 0 magenta, frame 1 cyan.
write_png("images/spr_box.png", 20, 10,
          lambda x, y: CLEAR if x % 10 in (0, 9) or y in (0, 9) else ((255, 0, 255, 255) if x < 10 else (0, 255, 255, 255)),
          level=6)
write_png("images/bg_red.png", 4, 4, lambda x, y: (255, 0, 0, 255), level=6)
write_png("images/bg_blue.png", 8, 8, lambda x, y: (0, 0, 255, 255), level=6)
# Tiles: the left 8 x 8 green, the right 8 x 8 yellow.
write_png("images/bg_tiles.png", 16, 8, lambda x, y: (0, 255, 0, 255) if x < 8 else (255, 255, 0, 255), level=6)
