#!/usr/bin/env python3
"""Writes expected_files/: the surface the game draws (16 x 16 red with a blue 8 x 8 square at the
top left) saved whole, and its part (12, -2, 8, 4), clear where it lies past the surface."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

RED, BLUE, CLEAR = (255, 0, 0, 255), (0, 0, 255, 255), (0, 0, 0, 0)


def surface(x, y):
    if not (0 <= x < 16 and 0 <= y < 16):
        return CLEAR
    return BLUE if x < 8 and y < 8 else RED


here = os.path.join(os.path.dirname(__file__), "expected_files")
write_png(os.path.join(here, "whole.png"), 16, 16, surface)
write_png(os.path.join(here, "part.png"), 8, 4, lambda x, y: surface(12 + x, y - 2))
