#!/usr/bin/env python3
"""Writes the small PNG images of this test game (run once; the images are committed)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
# A 16 x 16 ring: a wall two pixels thick around a clear 12 x 12 hole (2..13 both ways).
write_png("images/spr_ring.png", 16, 16, lambda x, y: CLEAR if 2 <= x <= 13 and 2 <= y <= 13 else WHITE, level=6)
# A 4 x 4 opaque dot.
write_png("images/spr_dot.png", 4, 4, lambda x, y: WHITE, level=6)
