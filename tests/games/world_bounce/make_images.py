#!/usr/bin/env python3
"""Writes the small PNG images of this test game (run once; the images are committed)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

# Opaque white squares: a 16 x 16 wall block and an 8 x 8 ball.
write_png("images/spr_block.png", 16, 16, lambda x, y: (255, 255, 255, 255), level=6)
write_png("images/spr_ball.png", 8, 8, lambda x, y: (255, 255, 255, 255), level=6)
