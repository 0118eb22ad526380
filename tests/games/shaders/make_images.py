#!/usr/bin/env python3
"""Writes the small PNG images of this test game (run once; the images are committed)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

os.chdir(os.path.dirname(os.path.abspath(__file__)))
# Four quarters of distinct colours, so that a shifted or flipped drawing shows.
write_png("images/spr_quad.png", 8, 8,
          lambda x, y: [(200, 40, 40, 255), (40, 200, 40, 255), (40, 40, 200, 255), (200, 200, 40, 255)][
              (x >= 4) + 2 * (y >= 4)], level=6)
