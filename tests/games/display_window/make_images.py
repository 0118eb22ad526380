#!/usr/bin/env python3
"""Writes expected_files/: the screen the game draws in its GUI event (64 x 64: the room colour
dark red, a green column x 0..14, a yellow square 30..45 x 40..55), saved whole, and the part
that screen_save_part(-10, 0, 50, 50) keeps: the 40 x 50 rectangle at (0, 0)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402


def screen(x, y):
    if x <= 14:
        return (0, 255, 0, 255)
    if 30 <= x <= 45 and 40 <= y <= 55:
        return (255, 255, 0, 255)
    return (128, 0, 0, 255)


here = os.path.join(os.path.dirname(__file__), "expected_files")
write_png(os.path.join(here, "screen.png"), 64, 64, screen)
write_png(os.path.join(here, "part.png"), 40, 50, screen)
