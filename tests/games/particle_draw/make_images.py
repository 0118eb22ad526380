#!/usr/bin/env python3
"""Writes the small PNG images of this test game (run once; the images are committed)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

os.chdir(os.path.dirname(os.path.abspath(__file__)))
write_png("images/spr_red.png", 4, 4, lambda x, y: (255, 0, 0, 255), level=6)
write_png("images/spr_blue.png", 4, 4, lambda x, y: (0, 0, 255, 255), level=6)
write_png("images/spr_green.png", 8, 8, lambda x, y: (0, 255, 0, 255), level=6)
write_png("images/bg_yellow.png", 8, 8, lambda x, y: (255, 255, 0, 255), level=6)
